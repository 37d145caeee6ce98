// Package downloads through the content server: two plain GETs, progress in order before the
// end, unpacking below root + "kelvoria", the host delivering the archive itself, and failing
// transfers that leave nothing behind and are not reported as installed.
#include <gtest/gtest.h>

#include "core/app/ZuGlobalVal.h"
#include "core/bridge/HostBackend.h"
#include "core/bridge/HostBridge.h"
#include "core/store/ZuHttp.h"
#include "engine/base/Log.h"
#include "net/NetTestSupport.h"
#include "net/ZipFixtures.h"

using namespace nettest;
using kvserver::FaultRule;

namespace {

// A host that answers androidObb as told and records the call.
class ObbHost : public HostBackend {
 public:
  explicit ObbHost(bool answer) : m_answer(answer) {}
  HostCallResult callStatic(const std::string& name, const std::string&,
                            const std::vector<std::string>& args) override {
    if (name != "androidObb") return {};
    calls.push_back(args);
    return {true, "", m_answer};
  }
  std::vector<std::vector<std::string>> calls;

 private:
  bool m_answer;
};

struct Events {
  std::vector<std::pair<int, double>> progress;
  std::vector<bool> finished;
  bool progressAfterFinish = false;
};

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root.path / "kelvoria");
    ZuGlobalVal::LOCAl_PATH = root.path.string() + "/";
    ZuHttp::getInstance()->setDownloadHandlers(
        [this](int bytes, double total) {
          if (!events.finished.empty()) events.progressAfterFinish = true;
          events.progress.emplace_back(bytes, total);
        },
        [this](bool installed) { events.finished.push_back(installed); });
  }
  void TearDown() override {
    ZuHttp::getInstance()->stopDownload();
    ZuHttp::getInstance()->setDownloadHandlers(nullptr, nullptr);
    HostBridge::setBackend(nullptr);
    ZuGlobalVal::LOCAl_PATH.clear();
  }
  // Serves a package archive at /files/a/pk.zip.
  std::string writePackage(ServerFixture& fixture) {
    const fs::path archive = fixture.dir.path / "files" / "a" / "pk.zip";
    fs::create_directories(archive.parent_path());
    EXPECT_TRUE(
        writeZip(archive.string(), {{".package/auth/pk/icon", "ICON"},
                                    {".package/auth/pk/00/icon_1", std::string(70000, 'i')}}));
    archiveSize = fs::file_size(archive);
    return fixture.server->baseUrl() + "/files/a/pk.zip";
  }
  bool waitFinished() {
    return drainUntil([] { return !ZuHttp::getInstance()->isDownloading(); });
  }
  fs::path archivePath() const { return root.path / "kelvoria" / "pk.zip"; }
  fs::path installedIcon() const { return root.path / "kelvoria/.package/auth/pk/icon"; }

  TempDir root;
  Events events;
  uintmax_t archiveSize = 0;
};

}  // namespace

TEST_F(DownloadTest, FetchesWithTwoPlainGetsReportsProgressAndUnpacks) {
  ServerFixture fixture;
  const std::string url = writePackage(fixture);
  ZuHttp::getInstance()->downloadStickerFile(url, -1, archivePath().string());
  EXPECT_TRUE(ZuHttp::getInstance()->isDownloading());
  ASSERT_TRUE(waitFinished());

  ASSERT_EQ(events.finished, std::vector<bool>{true});
  EXPECT_FALSE(events.progressAfterFinish);
  uintmax_t received = 0;
  for (const auto& [bytes, total] : events.progress) {
    received += static_cast<uintmax_t>(bytes);
    EXPECT_EQ(total, static_cast<double>(archiveSize));
  }
  EXPECT_EQ(received, archiveSize);
  EXPECT_EQ(readFile(installedIcon()), "ICON");
  EXPECT_EQ(fs::file_size(root.path / "kelvoria/.package/auth/pk/00/icon_1"), 70000u);
  EXPECT_EQ(fs::file_size(archivePath()), archiveSize);  // the screen turns it into the marker

  const auto requests = fixture.requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& r : requests) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/files/a/pk.zip");
    EXPECT_EQ(r.header("CMD"), "<missing>");  // no command headers on archive transfers
  }
}

TEST_F(DownloadTest, WithoutLengthTheTotalIsMinusOne) {
  kvserver::FaultRules faults;
  ASSERT_TRUE(faults.add(FaultRule::Kind::Chunked, "/files/a/*"));
  ServerFixture fixture(faults);
  ZuHttp::getInstance()->downloadStickerFile(writePackage(fixture), -1, archivePath().string());
  ASSERT_TRUE(waitFinished());
  ASSERT_EQ(events.finished, std::vector<bool>{true});
  ASSERT_FALSE(events.progress.empty());
  for (const auto& p : events.progress)
    EXPECT_EQ(p.second, -1.0);
  EXPECT_EQ(readFile(installedIcon()), "ICON");
}

TEST_F(DownloadTest, TheHostDeliveringTheArchiveSkipsTheTransfer) {
  ServerFixture fixture;
  const std::string url = writePackage(fixture);
  fs::copy_file(fixture.dir.path / "files" / "a" / "pk.zip", archivePath());
  ObbHost host(true);
  HostBridge::setBackend(&host);
  ZuHttp::getInstance()->downloadStickerFile(url, -1, archivePath().string());
  ASSERT_TRUE(waitFinished());
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0], (std::vector<std::string>{url, archivePath().string()}));
  EXPECT_EQ(events.finished, std::vector<bool>{true});
  EXPECT_TRUE(events.progress.empty());
  EXPECT_TRUE(fixture.requests().empty());
  EXPECT_EQ(readFile(installedIcon()), "ICON");
}

TEST_F(DownloadTest, FailedTransfersLeaveNothingAndAreNotInstalled) {
  struct Case {
    const char* name;
    FaultRule::Kind kind;
    const char* arg;
  };
  const std::vector<Case> cases = {
      {"status 404", FaultRule::Kind::Status, "/files/a/*=404"},
      {"status 500", FaultRule::Kind::Status, "/files/a/*=500"},
      {"body cut", FaultRule::Kind::Cut, "/files/a/*=100"},
      {"connection dropped", FaultRule::Kind::Drop, "/files/a/*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events = Events();
    kvserver::FaultRules faults;
    ASSERT_TRUE(faults.add(c.kind, c.arg));
    ServerFixture fixture(faults);
    kv::LogCapture log;
    ZuHttp::getInstance()->downloadStickerFile(writePackage(fixture), -1, archivePath().string());
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(events.finished, std::vector<bool>{false});
    EXPECT_FALSE(fs::exists(archivePath()));
    EXPECT_FALSE(fs::exists(root.path / "kelvoria/.package"));
    EXPECT_TRUE(log.contains("download failed"));
  }
}

TEST_F(DownloadTest, StopDownloadEndsAStalledTransfer) {
  kvserver::FaultRules faults;
  ASSERT_TRUE(faults.add(FaultRule::Kind::Delay, "/files/a/*=60000"));
  ServerFixture fixture(faults);
  ZuHttp::getInstance()->downloadStickerFile(writePackage(fixture), -1, archivePath().string());
  ASSERT_TRUE(drainUntil([&] { return !fixture.requests().empty(); }));
  ZuHttp::getInstance()->stopDownload();
  EXPECT_FALSE(ZuHttp::getInstance()->isDownloading());
  kv::Director::getInstance()->getTaskQueue().drain();
  EXPECT_TRUE(events.finished.empty());
  EXPECT_FALSE(fs::exists(archivePath()));
}

TEST_F(DownloadTest, ASecondDownloadWhileOneRunsIsIgnored) {
  kvserver::FaultRules faults;
  ASSERT_TRUE(faults.add(FaultRule::Kind::Delay, "/files/a/*=200"));
  ServerFixture fixture(faults);
  const std::string url = writePackage(fixture);
  kv::LogCapture log;
  ZuHttp::getInstance()->downloadStickerFile(url, -1, archivePath().string());
  ZuHttp::getInstance()->downloadStickerFile(url, -1, (root.path / "kelvoria/other.zip").string());
  EXPECT_TRUE(log.contains("download already running"));
  ASSERT_TRUE(waitFinished());
  EXPECT_EQ(events.finished, std::vector<bool>{true});
  EXPECT_FALSE(fs::exists(root.path / "kelvoria/other.zip"));
}
