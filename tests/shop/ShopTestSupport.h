// Shared pieces of the shop tests: the editor started as the app starts it (headless GL, virtual
// clock, simulated host), a real content server on loopback over a small catalogue with real
// pictures and package archives (some of them served badly on purpose), and helpers that tap
// widgets through the engine's touch dispatch and wait for real network answers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/screens/shop/ShopDetailScene.h"
#include "core/screens/shop/ShopListScene.h"
#include "core/state/LanguageManager.h"
#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuHttp.h"
#include "editor/EditorTestSupport.h"
#include "engine/net/HttpClient.h"
#include "engine/ui/Button.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "net/NetTestSupport.h"
#include "support/HeadlessTestSupport.h"
#include "support/RunUntil.h"
#include "tools/content-server/ContentServer.h"
#include "tools/zip-fixtures/ZipFixtures.h"

namespace shoptest {

namespace fs = std::filesystem;

// Archive names the server serves badly.
constexpr const char* kCutArchive = "pk_cut.zip";
constexpr const char* kDropArchive = "pk_drop.zip";
constexpr const char* kErrorArchive = "pk_error.zip";
constexpr const char* kMissingArchive = "pk_missing.zip";
constexpr const char* kSlowArchive = "pk_slow.zip";
constexpr long kSlowMillis = 800;
// The good archive holds one picture stored as it is, large enough for many progress blocks.
constexpr size_t kBigEntrySize = 300000;

inline std::string packageJson(const std::string& code, const std::string& type,
                               const std::string& category, const std::string& flag,
                               const std::string& archive) {
  return R"({"code": ")" + code + R"(", "title": "Title )" + code + R"(", "subtitle": "Sub )" +
         code + R"(", "type": ")" + type + R"(", "category": ")" + category + R"(", "flag": ")" +
         flag + R"(", "price": 0, "downloads": 3, "icon": "icons/)" + code +
         R"(.png", "preview": "previews/)" + code + R"(.png", "archive": "a/)" + archive + R"("})";
}

class ShopTest : public kvtest::EditorTest {
 protected:
  void SetUp() override {
    kvtest::EditorTest::SetUp();
    writeCatalogue();
    kvserver::ContentServer::Options options;
    options.root = serverDir.path.string();
    options.logFile = (serverDir.path / "requests.log").string();
    options.faults.add(
        kvserver::FaultRule{kvserver::FaultRule::Kind::Cut, std::string("*") + kCutArchive, 1000});
    options.faults.add(
        kvserver::FaultRule{kvserver::FaultRule::Kind::Drop, std::string("*") + kDropArchive});
    options.faults.add(kvserver::FaultRule{kvserver::FaultRule::Kind::Status,
                                           std::string("*") + kErrorArchive, 500});
    options.faults.add(kvserver::FaultRule{kvserver::FaultRule::Kind::Delay,
                                           std::string("*") + kSlowArchive, kSlowMillis});
    server = std::make_unique<kvserver::ContentServer>(options);
    std::string error;
    ASSERT_TRUE(server->start(error)) << error;
  }

  // The app object stops the download and the HTTP worker before the server goes.
  void TearDown() override {
    kvtest::EditorTest::TearDown();
    if (server) server->stop();
  }

  virtual std::vector<std::string> banners() const {
    return {R"({"link": "pk_top1.zip", "action": "1", "image": "b/a.png"})",
            R"({"link": "pk_new.zip", "action": "1", "image": "b/b.png"})",
            R"({"link": "http://example.invalid/", "action": "2", "image": "b/c.png"})"};
  }

  virtual std::vector<std::string> packages() const {
    return {
        packageJson("pk_top1.zip", "body", "top", "2", "pk_top1.zip"),
        packageJson("pk_top2.zip", "body", "top", "3", "pk_top2.zip"),
        packageJson("pk_dup.zip", "body", "top", "", "pk_dup_top.zip"),
        packageJson("pk_odd.zip", "body", "other", "", "pk_odd.zip"),
        packageJson("pk_new.zip", "deco", "new", "2", "pk_new.zip"),
        packageJson("pk_dup.zip", "ostle", "event", "", "event_ostle.zip"),
        packageJson(kSlowArchive, "body", "deco", "", kSlowArchive),
        packageJson(kCutArchive, "body", "deco", "", kCutArchive),
        packageJson(kDropArchive, "body", "deco", "", kDropArchive),
        packageJson(kErrorArchive, "body", "deco", "", kErrorArchive),
        packageJson(kMissingArchive, "body", "deco", "", kMissingArchive),  // row 5: below the view
    };
  }

  void writeCatalogue() {
    std::string list;
    for (const auto& p : packages())
      list += (list.empty() ? "" : ",") + p;
    std::string bannerList;
    for (const auto& b : banners())
      bannerList += (bannerList.empty() ? "" : ",") + b;
    nettest::writeFile(serverDir.path / "catalogue.json",
                       R"({"format": 1, "files_path": "/sticker309/files/", "banners": [)" +
                           bannerList + R"(], "packages": [)" + list + "]}");
    const fs::path files = serverDir.path / "files";
    for (const char* code : {"pk_top1.zip", "pk_top2.zip", "pk_dup.zip", "pk_new.zip"}) {
      kvtest::writeSolidPng(files / "icons" / (std::string(code) + ".png"), 200, 200,
                            kvtest::kGreen);
      kvtest::writeSolidPng(files / "previews" / (std::string(code) + ".png"), 60, 88,
                            kvtest::kBlue);
    }
    for (const char* name : {"a.png", "b.png", "c.png"})
      kvtest::writeSolidPng(files / "b" / name, 640, 240, kvtest::kRed);
    fs::create_directories(files / "a");
    for (const char* name :
         {"pk_top1.zip", kCutArchive, kDropArchive, kErrorArchive, kSlowArchive}) {
      const std::string author = std::string(name).substr(0, std::string(name).size() - 4);
      ASSERT_TRUE(kvzip::writeZip(
          (files / "a" / name).string(),
          {{".package/auth/" + author + "/icon", std::string(kBigEntrySize, 'p'), true},
           {".package/auth/" + author + "/00/icon_1", "set icon"}}));
    }
  }

  // Starts the editor and points the server client at the local server.
  void startShopEditor(const kvtest::EditorStart& how = {}) {
    start(how);
    if (IsSkipped() || HasFatalFailure()) return;
    ZuGlobalVal::HTTP_URL = server->actionUrl();
    fs::create_directories(data() / "kelvoria" / ".cache");
  }

  // Frames until `done` holds, no frame while a request or download is under way
  // (support/RunUntil.h).
  bool runUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = kvtest::kHangLimit) {
    return kvtest::runUntil(done, limit);
  }

  // Taps the middle of a widget through the real touch dispatch.
  void tapWidget(kv::Widget* widget) {
    ASSERT_NE(widget, nullptr);
    const kv::Size s = widget->getContentSize();
    const kv::Vec2 world = widget->convertToWorldSpace(kv::Vec2(s.width / 2, s.height / 2));
    tapWorld(world);
  }

  // Opens the shop from the editor's bottom menu and waits for the package list.
  void openShop() {
    tapWidget(find("btn_shop"));
    ASSERT_TRUE(runUntil([] { return ShopListScene::mImp != nullptr; }));
    ASSERT_TRUE(runUntil([] { return !ShopListScene::mImp->getList(0).empty(); }));
    director->mainLoop();
  }

  kv::ScrollView* rows() const { return ShopListScene::mImp->getContent(); }
  kv::Widget* row(size_t index) const {
    auto& children = rows()->getChildren();
    return index < children.size() ? dynamic_cast<kv::Widget*>(children[index].get()) : nullptr;
  }
  // The texts shown on a row, in the order they were added.
  std::vector<std::string> rowTexts(size_t index) const {
    std::vector<std::string> out;
    if (kv::Widget* r = row(index)) {
      for (auto& child : r->getChildren())
        if (auto* text = dynamic_cast<kv::Text*>(child.get())) out.push_back(text->getString());
    }
    return out;
  }
  kv::Button* rowBar(size_t index) const {
    kv::Widget* r = row(index);
    return r ? dynamic_cast<kv::Button*>(r->getChildren().front().get()) : nullptr;
  }

  // Opens the detail of the row and waits for it to run.
  void openRow(size_t index) {
    tapWidget(rowBar(index));
    ASSERT_TRUE(runUntil([] { return ShopDetailScene::mImp != nullptr; }));
  }

  // Starts the editor, opens the shop and the detail of its row; false when the test was
  // skipped or failed on the way.
  bool openDetailOfRow(size_t index) {
    startShopEditor();
    if (IsSkipped() || HasFatalFailure()) return false;
    openShop();
    if (HasFatalFailure()) return false;
    openRow(index);
    return !HasFatalFailure();
  }

  std::string marker(const std::string& archive) const {
    return (data() / "kelvoria" / archive).string();
  }
  std::vector<std::string> toastTexts() const {
    std::vector<std::string> out;
    for (const std::string& line : hostLog())
      if (line.rfind("showToast\t", 0) == 0) out.push_back(line.substr(10));
    return out;
  }
  std::string text(const std::string& key) const {
    return LanguageManager::getInstance()->getStringForKey(key);
  }
  int commandCount(const std::string& code) const {
    int n = 0;
    std::ifstream in(serverDir.path / "requests.log");
    for (std::string line; std::getline(in, line);)
      n += line.find("[\"CMD\",\"" + code + "\"]") != std::string::npos;
    return n;
  }

  kvtest::TempDir serverDir;
  std::unique_ptr<kvserver::ContentServer> server;
};

}  // namespace shoptest
