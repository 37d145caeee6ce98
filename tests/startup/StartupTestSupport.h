// Shared pieces of the start-up tests: an asset folder holding the real intro animations and
// string tables beside fixture default packages and starter pictures, a storage folder, the
// simulated desktop host with its host log, and an app booted by the desktop app object and
// launched through AppDelegate on a headless frame with the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/app/AppDelegate.h"
#include "core/app/introScene.h"
#include "core/bridge/HostBridge.h"
#include "core/screens/editor/EditScene.h"
#include "core/state/LanguageManager.h"
#include "core/state/StringUtil.h"
#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuHttp.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Settings.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "hosts/desktop/DesktopApp.h"
#include "hosts/desktop/SimulatedHost.h"
#include "hosts/headless/HeadlessGLView.h"
#include "support/HostLogLines.h"
#include "support/RunUntil.h"
#include "support/TempDir.h"
#include "tools/zip-fixtures/ZipFixtures.h"

namespace startuptest {

namespace fs = std::filesystem;

constexpr const char* kStarterPictures[] = {"main_body_bottom.png", "main_deco_rabbit.png",
                                            "main_deco_red.png", "main_face.png"};
// The intro plays two seconds; a little more covers the frame that reports its end.
constexpr int kIntroFrames = 2 * 60 + 5;

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

using kvtest::TempDir;

// A small picture file with recognisable bytes (the start-up copies bytes, it does not decode).
inline std::string pictureBytes(const std::string& name) {
  return "\x89PNG fixture " + name;
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kv::HeadlessGLView::create(64, 64)) GTEST_SKIP() << "no headless GL (EGL) on this machine";
    assets = temp.path / "assets";
    storage = temp.path / "storage";
    fs::create_directories(assets);
    fs::create_directories(storage);
    // The real animations and string tables; fixture packages and pictures.
    const fs::path repoAssets = KELVORIA_SOURCE_DIR "/assets";
    for (const auto& entry : fs::directory_iterator(repoAssets)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("default", 0) == 0) continue;
      fs::create_symlink(entry.path(), assets / name);
    }
    ASSERT_TRUE(kvzip::writeZip((assets / "default.zip").string(),
                                {{"auth_ko/body/00/icon_1.png", "korean body"},
                                 {"auth_ko/deco/00/icon_1.png", "korean deco"}}));
    ASSERT_TRUE(kvzip::writeZip((assets / "default_en.zip").string(),
                                {{"auth_en/body/00/icon_1.png", "english body"}}));
    for (const char* name : kStarterPictures)
      writeFile(assets / "default" / name, pictureBytes(name));
    kv::FileUtils::getInstance()->setAssetRoot(assets.string());
    kv::FileUtils::getInstance()->setWritablePath(storage.string() + "/");
    options.headless = true;
    options.frameWidth = 320;
    options.frameHeight = 568;
    options.dataDir = storage.string();
    options.lang = "EN";
    options.account = "tester";
    options.server = "http://127.0.0.1:9/sticker309/action";  // nothing listens on port 9
  }

  void TearDown() override { shutDown(); }

  // One run of the app, as a process start: fresh engine and process state, settings read
  // from their file.
  void launch() {
    shutDown();
    options.hostLog = (temp.path / ("host-" + std::to_string(++runs) + ".log")).string();
    kvdesk::DesktopApp::Setup setup;
    setup.options = options;
    setup.clock = std::make_unique<kv::VirtualClock>();
    setup.settingsFile = (storage / "settings.kv").string();
    desktop = std::make_unique<kvdesk::DesktopApp>(std::move(setup));
    std::string error;
    ASSERT_TRUE(desktop->boot(error)) << error;
    host = desktop->host();
    ZuGlobalVal::LANGUAGE = options.lang;
    LanguageManager::getInstance()->setLanguage();
    ASSERT_TRUE(desktop->launch());
    ASSERT_NE(introScene::mImp, nullptr);
    // The host value text sets LANGUAGE; the table follows it, as the first lookup would.
    LanguageManager::getInstance()->setLanguage();
  }

  void shutDown() {
    host = nullptr;
    desktop.reset();
  }

  void frames(int n) {
    for (int i = 0; i < n && !kv::Director::getInstance()->isEnded(); ++i)
      kv::Director::getInstance()->mainLoop();
  }

  // Frames until `done` holds, no frame while a request or download is under way
  // (support/RunUntil.h).
  bool runUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = kvtest::kHangLimit) {
    return kvtest::runUntil(done, limit);
  }

  std::vector<std::string> hostLog() const { return kvtest::hostLogLines(options.hostLog); }
  bool hostGot(const std::string& line) const {
    for (const auto& l : hostLog()) {
      if (l == line) return true;
    }
    return false;
  }
  int hostCount(const std::string& prefix) const {
    int n = 0;
    for (const auto& l : hostLog())
      n += l.rfind(prefix, 0) == 0;
    return n;
  }

  bool editorShown() const {
    return kv::Director::getInstance()->getSceneCount() == 2 && EditScene::mImp != nullptr;
  }
  kv::Node* introMessage(const std::string& key) const {
    return introScene::mImp ? introScene::mImp->getChildByName(key) : nullptr;
  }
  // The box of `node` in world points, its scale counted.
  static kv::Rect worldBoxOf(const kv::Node* node) {
    const kv::Size s = node->getContentSize();
    const kv::Vec2 a = node->convertToWorldSpace(kv::Vec2(0, 0));
    const kv::Vec2 b = node->convertToWorldSpace(kv::Vec2(s.width, s.height));
    return kv::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x),
                    std::fabs(b.y - a.y));
  }
  // The message's text lies wholly on the card drawn behind it.
  bool onItsCard(const kv::Node* message) const {
    const kv::Node* card = introMessage(message->getName() + std::string(introScene::kCardSuffix));
    if (!card || card->getLocalZOrder() >= message->getLocalZOrder()) return false;
    const kv::Rect text = worldBoxOf(message), behind = worldBoxOf(card);
    return text.size.height > 0 && text.minX() >= behind.minX() && text.maxX() <= behind.maxX() &&
           text.minY() >= behind.minY() && text.maxY() <= behind.maxY();
  }

  TempDir temp;
  fs::path assets, storage;
  kvdesk::RunnerOptions options;
  std::unique_ptr<kvdesk::DesktopApp> desktop;
  kvdesk::SimulatedHost* host = nullptr;
  int runs = 0;
};

}  // namespace startuptest
