// Shared pieces of the editor tests: the editor started as the app starts it, on a headless GL
// frame with the virtual clock, the simulated Android host (its host log read back line by
// line) booted by the desktop app object, the runner's script commands (tap NAME, back, wait, photo
// ...), and the starter pictures of the default package in a temporary storage root. A test may
// start the editor twice on the same storage root to see what persists.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/bridge/HostBridge.h"
#include "core/canvas/ZuRenderManager.h"
#include "core/canvas/ZuSprite.h"
#include "core/screens/editor/EditScene.h"
#include "core/screens/options/OptionPopUpScene.h"
#include "core/state/LanguageManager.h"
#include "core/state/ZuGlobalVal.h"
#include "engine/base/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Settings.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UILayer.h"
#include "engine/ui/Widget.h"
#include "hosts/desktop/DesktopApp.h"
#include "hosts/desktop/RunnerOptions.h"
#include "hosts/desktop/SceneScriptCommands.h"
#include "hosts/desktop/ScriptRunner.h"
#include "hosts/desktop/SimulatedHost.h"
#include "support/EditSceneProbe.h"
#include "support/Fingers.h"
#include "support/HostLogLines.h"

// Starts the editor and leaves the test when there is no GL or the start failed.
#define START_EDITOR(...)                         \
  do {                                            \
    start(__VA_ARGS__);                           \
    if (IsSkipped() || HasFatalFailure()) return; \
  } while (0)

namespace kvtest {

namespace fs = std::filesystem;

struct EditorStart {
  int frameWidth = 640;
  int frameHeight = 1136;
  std::string lang = "EN";
  std::string face;  // the host's saved face; "" answers "no"
  // Mark the help overlay as seen, so the editor starts without it.
  bool helpSeen = true;
  // Restore the picture an earlier start left (docs/draft.md); otherwise each start is fresh.
  bool keepDraft = false;
};

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("kv_editor_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
  }

  void TearDown() override {
    stop();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // Starts the app's editor screen the way the start-up hands over to it.
  void start(const EditorStart& how = {}) {
    stop();
    kvdesk::DesktopApp::Setup setup;
    kvdesk::RunnerOptions& options = setup.options;
    options.headless = true;
    options.frameWidth = how.frameWidth;
    options.frameHeight = how.frameHeight;
    options.assetDir = assetRoot.empty() ? std::string(KELVORIA_SOURCE_DIR) + "/assets" : assetRoot;
    options.dataDir = data().string();
    options.lang = how.lang;
    options.face = how.face;
    options.hostLog = hostLogPath().string();
    setup.clock = std::make_unique<kv::VirtualClock>();
    setup.settingsFile = (data() / "settings.kv").string();
    app = std::make_unique<kvdesk::DesktopApp>(std::move(setup));
    std::string error;
    if (!app->boot(error)) GTEST_SKIP() << "no headless GL (EGL) on this machine: " << error;
    director = app->director();
    host = app->host();
    if (how.helpSeen) {
      kv::Settings::getInstance()->setBoolForKey("edit_help", true);
      kv::Settings::getInstance()->flush();
    }
    script = std::make_unique<kvdesk::ScriptRunner>();
    host->registerScriptCommands(*script);
    kvdesk::registerSceneCommands(*script);

    ZuGlobalVal::getGlobal();
    LanguageManager::getInstance()->setLanguage();
    installStarterPictures();
    if (!how.keepDraft) fs::remove(data() / "kelvoria" / "canvas_draft.json");

    scene = EditScene::scene();
    app->runScene(scene);
    director->mainLoop();
    editor = EditScene::mImp;
    ASSERT_NE(editor, nullptr);
  }

  void stop() {
    editor = nullptr;
    scene.reset();
    script.reset();
    host = nullptr;
    director = nullptr;
    app.reset();
  }

  fs::path data() const { return root / "data"; }
  fs::path hostLogPath() const { return root / "host.log"; }
  std::string package(const std::string& name) const {
    return ZuGlobalVal::LOCAl_PATH + "kelvoria/.package/" + name;
  }

  // A face photo the host remembers (its answer to getDefaultFace).
  std::string savedFace() {
    std::string saved = (root / "saved_face.png").string();
    fs::copy_file(fs::path(KELVORIA_SOURCE_DIR) / "assets/default/main_face.png", saved,
                  fs::copy_options::overwrite_existing);
    return saved;
  }

  // The three starter pictures the first start unpacks from the default package.
  void installStarterPictures() {
    fs::create_directories(package(""));
    for (const char* name : {"main_face.png", "main_body_bottom.png", "main_deco_rabbit.png"})
      fs::copy_file(fs::path(KELVORIA_SOURCE_DIR) / "assets/default" / name, package(name),
                    fs::copy_options::overwrite_existing);
  }

  // Runs script lines (the runner's commands); fails the test on a bad line.
  void run(const std::string& text) {
    std::string error;
    EXPECT_TRUE(script->runText(text, "test", error)) << error;
  }
  void frames(double seconds) { kvdesk::ScriptRunner::runFrames(seconds); }

  // Every host log line, "METHOD<TAB>ARG...".
  std::vector<std::string> hostLog() const { return hostLogLines(hostLogPath()); }
  // The commands sent through native_order, in order.
  std::vector<std::string> commands() const { return hostCommands(hostLog()); }
  int count(const std::vector<std::string>& lines, const std::string& line) const {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  int toasts() const {
    int n = 0;
    for (const std::string& line : hostLog())
      if (line.rfind("showToast\t", 0) == 0) ++n;
    return n;
  }

  kv::Widget* find(const std::string& name) const {
    return kv::Widget::findByName(director->getRunningScene(), name);
  }
  bool shown(const std::string& name) const {
    kv::Widget* w = find(name);
    return w && w->isVisibleInTree() && w->isEnabledInTree();
  }
  kv::Rect worldBox(const std::string& name) const {
    kv::Widget* w = find(name);
    if (!w) return {};
    kv::Size s = w->getContentSize();
    kv::Vec2 a = w->convertToWorldSpace(kv::Vec2(0, 0));
    kv::Vec2 b = w->convertToWorldSpace(kv::Vec2(s.width, s.height));
    return kv::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x),
                    std::fabs(b.y - a.y));
  }

  // Touches in world points through the engine's real dispatch, a frame after each.
  kv::Vec2 frame(kv::Vec2 world) const { return director->worldToFrame(world); }
  void down(kv::Vec2 world) { fingers.down(0, world); }
  void up(kv::Vec2 world) { fingers.up(0, world); }
  void tapWorld(kv::Vec2 world) { fingers.tap(world); }
  void doubleTapWorld(kv::Vec2 world) {
    tapWorld(world);
    tapWorld(world);
  }

  // The canvas: items and where a canvas point shows on the screen.
  ZuRenderManager* canvas() const { return editor->getRenderManager(); }
  std::vector<ZuSprite*> items(int zOrder) const {
    std::vector<ZuSprite*> out;
    for (auto& item : canvas()->getItems())
      if (item->getLocalZOrder() == zOrder) out.push_back(item.get());
    return out;
  }
  std::vector<ZuSprite*> faces() const { return items(ZuRenderManager::kFaceZOrder); }
  kv::Vec2 onScreen(kv::Vec2 canvasPoint) const {
    return canvas()->convertToWorldSpace(canvasPoint);
  }

  kv::Image screen() {
    director->drawScene();
    return director->getRenderer()->readPixels();
  }

  fs::path root;
  // Another asset folder (for layout files changed by the test); "" for the app's own.
  std::string assetRoot;
  Fingers fingers{true};
  std::unique_ptr<kvdesk::DesktopApp> app;
  kv::Director* director = nullptr;
  kvdesk::SimulatedHost* host = nullptr;
  std::unique_ptr<kvdesk::ScriptRunner> script;
  kv::RefPtr<kv::Scene> scene;
  EditScene* editor = nullptr;
};

}  // namespace kvtest
