// Shared pieces of the popup tests: the app started as a phone starts it (intro, start-up request,
// editor) against a local content server whose catalogue holds the ads a test asks for, with
// solid-colour banner pictures, on a headless frame with the virtual clock; the simulated host
// with its host log; the runner's script commands (tap NAME, back) for touches through the real
// dispatch; the server's request log read back.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/app/AppDelegate.h"
#include "core/bridge/HostBridge.h"
#include "core/canvas/ZuRenderManager.h"
#include "core/screens/editor/EditScene.h"
#include "core/screens/popups/AdPopUp.h"
#include "core/state/LanguageManager.h"
#include "core/state/ZuGlobalVal.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Settings.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"
#include "hosts/desktop/DesktopApp.h"
#include "hosts/desktop/RunnerOptions.h"
#include "hosts/desktop/SceneScriptCommands.h"
#include "hosts/desktop/ScriptRunner.h"
#include "hosts/desktop/SimulatedHost.h"
#include "hosts/headless/HeadlessGLView.h"
#include "support/HostLogLines.h"
#include "support/RunUntil.h"
#include "support/TempDir.h"
#include "tools/content-server/ContentServer.h"

namespace popuptest {

namespace fs = std::filesystem;

// One ad of the catalogue; its banner is a solid picture of `colour`.
struct Ad {
  std::string id;
  std::string action;
  std::string target;
  kv::Color3B colour;
};

// Banner pictures are 640 x 720, as the app's ad art.
constexpr int kBannerWidth = 640;
constexpr int kBannerHeight = 720;
constexpr int kFramesPerSecond = 60;
constexpr int kRotationFrames = 3 * kFramesPerSecond;

inline void writeFile(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

inline std::string jsonText(const std::string& text) {
  Json::StreamWriterBuilder builder;
  return Json::writeString(builder, Json::Value(text));
}

class PopUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kv::HeadlessGLView::create(64, 64)) GTEST_SKIP() << "no headless GL (EGL) on this machine";
    storage = temp.path / "storage";
    fs::create_directories(storage);
  }

  void TearDown() override {
    shutDown();
    if (server) server->stop();
  }

  // The content server with these ads (in answer order) and nothing else to sell.
  void serve(const std::vector<Ad>& ads) {
    const fs::path root = temp.path / "server";
    std::string list;
    for (const Ad& ad : ads) {
      const std::string picture = "ads/" + ad.id + ".png";
      std::vector<uint8_t> pixels(kBannerWidth * kBannerHeight * 4);
      for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = ad.colour.r;
        pixels[i + 1] = ad.colour.g;
        pixels[i + 2] = ad.colour.b;
        pixels[i + 3] = 255;
      }
      kv::Image image;
      ASSERT_TRUE(image.initWithRGBA(pixels.data(), kBannerWidth, kBannerHeight));
      fs::create_directories(root / "files/ads");
      ASSERT_TRUE(image.saveToPng((root / "files" / picture).string(), false));
      if (!list.empty()) list += ",";
      list += "{\"id\": " + jsonText(ad.id) + ", \"action\": " + jsonText(ad.action) +
              ", \"target\": " + jsonText(ad.target) + ", \"image\": " + jsonText(picture) + "}";
    }
    writeFile(root / "catalogue.json", R"({"format": 1, "files_path": "/sticker309/files/",
      "user": {"code": "U7", "nickname": "Nick"}, "notice_no": 1, "notices": [],
      "ads": [)" + list + R"(], "banners": [], "packages": []})");
    kvserver::ContentServer::Options options;
    options.root = root.string();
    options.logFile = (temp.path / "requests.log").string();
    server = std::make_unique<kvserver::ContentServer>(options);
    std::string error;
    ASSERT_TRUE(server->start(error)) << error;
  }

  // One start of the app up to the editor. `helpSeen`: the help overlay was shown on an earlier
  // start, so this start may show the ads.
  void launch(bool helpSeen = true) {
    shutDown();
    kvdesk::DesktopApp::Setup setup;
    kvdesk::RunnerOptions& options = setup.options;
    options.headless = true;
    options.assetDir = KELVORIA_SOURCE_DIR "/assets";
    options.dataDir = storage.string();
    options.lang = lang;
    options.account = "tester";
    options.server = server->actionUrl();
    options.hostLog = (temp.path / "host.log").string();
    setup.clock = std::make_unique<kv::VirtualClock>();
    setup.settingsFile = (storage / "settings.kv").string();
    desktop = std::make_unique<kvdesk::DesktopApp>(std::move(setup));
    std::string error;
    ASSERT_TRUE(desktop->boot(error)) << error;
    kv::Settings::getInstance()->setBoolForKey("edit_help", helpSeen);
    kv::Settings::getInstance()->setBoolForKey("terms", true);  // a Korean start asks otherwise
    kv::Settings::getInstance()->flush();
    host = desktop->host();
    script = std::make_unique<kvdesk::ScriptRunner>();
    host->registerScriptCommands(*script);
    kvdesk::registerSceneCommands(*script);

    director = desktop->director();
    ASSERT_TRUE(desktop->launch());
    LanguageManager::getInstance()->setLanguage();
    ASSERT_TRUE(runUntil([&] { return director->getSceneCount() == 2 && EditScene::mImp; }))
        << "the editor did not open";
    editor = EditScene::mImp;
  }

  void shutDown() {
    editor = nullptr;
    director = nullptr;
    script.reset();
    host = nullptr;
    desktop.reset();
  }

  void frames(int n) {
    for (int i = 0; i < n && !director->isEnded(); ++i)
      director->mainLoop();
  }

  // Frames until `done` holds, no frame while a request or download is under way
  // (support/RunUntil.h).
  bool runUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = kvtest::kHangLimit) {
    return kvtest::runUntil(done, limit);
  }

  // Script lines of the runner (tap NAME, back, ...); fails the test on a bad line.
  void run(const std::string& text) {
    std::string error;
    EXPECT_TRUE(script->runText(text, "test", error)) << error;
  }

  // The popup over the editor, if it is the ad popup.
  AdPopUp* adPopUp() const {
    return editor ? dynamic_cast<AdPopUp*>(editor->getChildByTag(EditScene::kPopUpTag)) : nullptr;
  }
  bool canvasTakesTouches() const {
    return editor && editor->getRenderManager() && editor->getRenderManager()->isTouchEnable();
  }

  // Waits until every banner picture is in the picture cache.
  bool picturesCached(const std::vector<Ad>& ads) {
    return runUntil([&] {
      for (const Ad& ad : ads) {
        if (!fs::exists(storage / "kelvoria/.cache" / (ad.id + ".png"))) return false;
      }
      return true;
    });
  }

  // The colour the screen shows at the middle of the banner area.
  kv::Color3B bannerColour() {
    kv::Widget* panel = adPopUp() ? adPopUp()->getAdPanel() : nullptr;
    if (!panel) return {};
    const kv::Size size = panel->getContentSize();
    const kv::Vec2 world = panel->convertToWorldSpace(kv::Vec2(size.width / 2, size.height / 2));
    director->drawScene();
    kv::Image shot = director->getRenderer()->readPixels();
    const kv::Vec2 at = director->worldToFrame(world);
    const int x = static_cast<int>(at.x);
    const int y = static_cast<int>(at.y);
    const uint8_t* p = shot.getData() + (static_cast<size_t>(y) * shot.getWidth() + x) * 4;
    return {p[0], p[1], p[2]};
  }

  std::vector<std::string> hostLog() const { return kvtest::hostLogLines(temp.path / "host.log"); }
  // The commands sent through native_order, in order.
  std::vector<std::string> commands() const { return kvtest::hostCommands(hostLog()); }
  int commandsStartingWith(const std::string& prefix) const {
    int n = 0;
    for (const std::string& c : commands())
      n += c.rfind(prefix, 0) == 0;
    return n;
  }

  // The server's command requests as "CODE QUERY" (the CMD header, the raw query), in order;
  // the picture GETs are left out.
  std::vector<std::string> commandRequests() const {
    std::vector<std::string> out;
    std::ifstream in(temp.path / "requests.log");
    for (std::string line; std::getline(in, line);) {
      Json::Value v;
      Json::CharReaderBuilder builder;
      std::string error;
      std::istringstream s(line);
      if (!Json::parseFromStream(builder, s, &v, &error)) continue;
      if (v["path"].asString() != kvserver::ContentServer::kDefaultActionPath) continue;
      std::string code;
      for (const Json::Value& header : v["headers"])
        if (header[0].asString() == "CMD") code = header[1].asString();
      out.push_back(code + " " + v["query"].asString());
    }
    return out;
  }
  // Waits for the command request "CODE QUERY".
  bool serverGot(const std::string& request) {
    return runUntil([&] {
      for (const std::string& r : commandRequests())
        if (r == request) return true;
      return false;
    });
  }

  kvtest::TempDir temp;
  std::string lang = "EN";  // of the next launch
  fs::path storage;
  std::unique_ptr<kvserver::ContentServer> server;
  std::unique_ptr<kvdesk::DesktopApp> desktop;
  kvdesk::SimulatedHost* host = nullptr;
  std::unique_ptr<kvdesk::ScriptRunner> script;
  kv::Director* director = nullptr;
  EditScene* editor = nullptr;
};

}  // namespace popuptest
