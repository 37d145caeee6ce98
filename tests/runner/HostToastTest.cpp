// The simulated host's toasts are drawn in the frame, over whichever screen runs: a headless
// screenshot shows them as the window does, a screen change leaves them up, and they go after
// their two seconds.
#include <gtest/gtest.h>

#include <string>

#include "core/bridge/HostBridge.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "hosts/desktop/DesktopApp.h"
#include "hosts/desktop/HostToast.h"
#include "support/HeadlessTestSupport.h"

namespace {

constexpr int kFramesPerSecond = 60;

class HostToastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kvdesk::DesktopApp::Setup setup;
    setup.options.headless = true;
    setup.options.frameWidth = 720;
    setup.options.frameHeight = 1280;
    setup.options.dataDir = dir.path.string();
    setup.options.hostLog = (dir.path / "host.log").string();
    setup.clock = std::make_unique<kv::VirtualClock>();
    app = std::make_unique<kvdesk::DesktopApp>(std::move(setup));
    std::string error;
    if (!app->boot(error)) GTEST_SKIP() << "no headless GL (EGL) on this machine: " << error;
    app->runScene(kv::Scene::create().get());
    frames(1);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      app->director()->mainLoop();
  }
  // Pixels of the frame that are not the black of the empty scene.
  int litPixels() {
    app->director()->drawScene();
    const kv::Image shot = app->director()->getRenderer()->readPixels();
    int lit = 0;
    for (int y = 0; y < shot.getHeight(); ++y)
      for (int x = 0; x < shot.getWidth(); ++x) {
        const kv::Color4B c = kvtest::pixelAt(shot, x, y);
        lit += c.r + c.g + c.b > 60;
      }
    return lit;
  }

  kvtest::TempDir dir;
  std::unique_ptr<kvdesk::DesktopApp> app;
};

TEST_F(HostToastTest, ShowsInTheFrameOverAScreenChangeForTwoSeconds) {
  EXPECT_EQ(litPixels(), 0);
  HostBridge::showToast("다운로드에 실패했습니다 Download failed");
  EXPECT_EQ(kvdesk::HostToast::shown(), "다운로드에 실패했습니다 Download failed");
  const int shown = litPixels();
  EXPECT_GT(shown, 2000);

  app->director()->pushScene(kv::Scene::create().get());
  frames(kFramesPerSecond);
  EXPECT_EQ(litPixels(), shown) << "the toast went with the screen it was shown over";

  // A new toast takes the place of the one still shown, and has its own two seconds.
  HostBridge::showToast("保存しました");
  EXPECT_EQ(kvdesk::HostToast::shown(), "保存しました");
  frames(kFramesPerSecond + kFramesPerSecond / 2);
  EXPECT_EQ(kvdesk::HostToast::shown(), "保存しました");
  frames(kFramesPerSecond);
  EXPECT_EQ(kvdesk::HostToast::shown(), "");
  EXPECT_EQ(litPixels(), 0);
}

}  // namespace
