// The sample shop end to end: the package list from the sample catalogue through ZuHttp, then
// every listed body and decoration archive downloaded and unpacked into the package tree.
// Skips when the sample catalogue is not in the tree.
#include <gtest/gtest.h>

#include "core/state/CMDParser.h"
#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuHttp.h"
#include "net/NetTestSupport.h"

using namespace nettest;

namespace {

std::string g_list;
void onList(const char* answer) {
  g_list = answer;
}

constexpr int kPackageFields = 17;
constexpr int kArchiveField = 12;
constexpr int kTypeField = 4;

}  // namespace

TEST(SampleShop, EveryPackageOfTheSampleDownloadsAndUnpacks) {
  const fs::path sample = fs::path(KELVORIA_SOURCE_DIR) / "tools/content-server/sample";
  if (!fs::exists(sample / "catalogue.json")) GTEST_SKIP() << "no sample catalogue in " << sample;
  kvserver::ContentServer::Options options;
  options.root = sample.string();
  kvserver::ContentServer server(options);
  std::string error;
  ASSERT_TRUE(server.start(error)) << error;
  TempDir root;
  fs::create_directories(root.path / "kelvoria");
  ZuGlobalVal::LOCAl_PATH = root.path.string() + "/";
  ZuGlobalVal::HTTP_URL = server.actionUrl();
  ZuGlobalVal::LANGUAGE = "EN";

  ZuHttp::getInstance()->sendCMD004(onList);
  ASSERT_TRUE(drainUntil([] { return !kv::HttpClient::getInstance()->hasPendingWork(); }));
  CMDParser parser;
  parser.init(g_list);
  const int count = parser.readRepeat();
  ASSERT_GT(count, 0);
  std::vector<bool> results;
  ZuHttp::getInstance()->setDownloadHandlers(nullptr,
                                             [&](bool installed) { results.push_back(installed); });
  int downloads = 0;
  for (int i = 0; i < count; ++i) {
    std::string record[kPackageFields];
    parser.readDate(record, kPackageFields);
    if (record[kTypeField] != "body" && record[kTypeField] != "deco") continue;
    const std::string& url = record[kArchiveField];
    const std::string name = url.substr(url.rfind('/') + 1);
    SCOPED_TRACE(url);
    ZuHttp::getInstance()->downloadStickerFile(url, -1, (root.path / "kelvoria" / name).string());
    ASSERT_TRUE(drainUntil([] { return !ZuHttp::getInstance()->isDownloading(); }));
    ++downloads;
  }
  ZuHttp::getInstance()->setDownloadHandlers(nullptr, nullptr);
  EXPECT_EQ(results, std::vector<bool>(downloads, true));
  // Every author folder landed in the package tree, nothing beside it.
  for (const auto& e : fs::directory_iterator(root.path / "kelvoria")) {
    EXPECT_TRUE(e.path().filename() == ".package" || e.path().extension() == ".zip") << e.path();
  }
  EXPECT_TRUE(fs::is_directory(root.path / "kelvoria/.package"));
  kv::HttpClient::destroyInstance();
  ZuGlobalVal::LOCAl_PATH.clear();
  server.stop();
}
