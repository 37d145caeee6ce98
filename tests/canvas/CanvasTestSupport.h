// Shared pieces of the canvas tests: a director on a headless GL frame (640 x 1136, one design
// point per pixel) with the virtual clock (1/60 s a frame), a canvas inside an editor-like panel,
// touches in frame pixels through the engine's real dispatch, a recording listener, fixture
// pictures in a temporary storage root; colours, pixel lookup and comparison come from the shared
// headless support.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/canvas/CanvasListener.h"
#include "core/canvas/ZuRenderManager.h"
#include "core/canvas/ZuSprite.h"
#include "core/state/ZuGlobalVal.h"
#include "engine/base/Clock.h"
#include "engine/base/Color.h"
#include "engine/base/Log.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "hosts/headless/HeadlessGLView.h"
#include "support/Fingers.h"
#include "support/HeadlessTestSupport.h"

namespace kvtest {

// The panel holding the canvas: canvas unit (0, 0) is world (0, 160), and each canvas unit is
// worth 0.8 points, so world = panel + 0.8 * canvas exactly for whole canvas units that are
// multiples of 5.
constexpr float kPanelX = 0;
constexpr float kPanelY = 160;

struct RecordingListener : CanvasListener {
  struct FacePopUp {
    int id;
    std::string faceNo;
    int flag;
  };
  int popups = 0;
  std::vector<float> progress;
  std::vector<FacePopUp> facePopUps;
  void showEditorPopup() override { ++popups; }
  void setFaceProgress(float b) override { progress.push_back(b); }
  void showFacePopUp(int id, const std::string& faceNo, int flag) override {
    facePopUps.push_back({id, faceNo, flag});
  }
};

class CanvasTest : public HeadlessTest {
 protected:
  void SetUp() override {
    openDirector(std::make_unique<kv::VirtualClock>());
    if (IsSkipped()) return;
    runScene(true);

    root = makeTestFolder("canvas");
    std::filesystem::create_directories(root / "kelvoria/.package");
    ZuGlobalVal::LOCAl_PATH = root.string() + "/";

    // The default picture and the stock face, as the first start unpacks them.
    writeSolidPng(pkg("main_body_bottom.png"), 400, 300, {200, 150, 100, 255});
    writeSolidPng(pkg("main_deco_rabbit.png"), 120, 160, {240, 240, 250, 255});
    writeSolidPng(pkg("main_face.png"), 200, 200, {250, 210, 180, 255});

    panel = kv::Node::create();
    panel->setPosition(kPanelX, kPanelY);
    scene->addChild(panel);
    canvas = ZuRenderManager::create();
    ASSERT_TRUE(canvas);
    canvas->setListener(&listener);
    canvas->setPanelOrigin({kPanelX, kPanelY});
    panel->addChild(canvas);
  }
  void TearDown() override {
    canvas.reset();
    panel.reset();
    closeDirector();
    std::error_code ec;
    if (!root.empty()) std::filesystem::remove_all(root, ec);
  }

  std::string pkg(const std::string& name) const {
    return (root / "kelvoria/.package" / name).string();
  }
  // A fixture picture below the storage root.
  std::string picture(const std::string& relative, int w, int h, kv::Color4B c) {
    std::string path = (root / relative).string();
    writeSolidPng(path, w, h, c);
    return path;
  }

  // Canvas units -> world points (bottom-left origin) -> frame pixels (top-left origin).
  static kv::Vec2 world(kv::Vec2 canvasUnits) {
    return {kPanelX + 0.8f * canvasUnits.x, kPanelY + 0.8f * canvasUnits.y};
  }
  kv::Vec2 frame(kv::Vec2 worldPoint) const { return director->worldToFrame(worldPoint); }

  // Touch helpers, all in world points.
  void down(int id, kv::Vec2 w) { fingers.down(id, w); }
  void move(int id, kv::Vec2 w) { fingers.move(id, w); }
  void move2(kv::Vec2 a, kv::Vec2 b) { fingers.move({0, 1}, {a, b}); }
  void up(int id, kv::Vec2 w) { fingers.up(id, w); }
  void tap(kv::Vec2 w) {
    down(0, w);
    up(0, w);
  }
  void drag(kv::Vec2 from, kv::Vec2 to) {
    down(0, from);
    move(0, to);
    up(0, to);
  }
  // Fingers 0 and 1 go from (a0, b0) to (a1, b1): the first move only records, the second acts.
  void pinch(kv::Vec2 a0, kv::Vec2 b0, kv::Vec2 a1, kv::Vec2 b1) {
    down(0, a0);
    down(1, b0);
    move2(a0, b0);
    move2(a1, b1);
    up(1, b1);
    up(0, a1);
  }

  // One decoration of its own package folder, its centre at `centre` (canvas units); the
  // newest item afterwards. Categories 0, 4 and 7 land at y 300, untouchable.
  ZuSprite* addDeco(const std::string& name, int w, int h, kv::Vec2 centre, int category,
                    kv::Color4B c = {255, 0, 0, 255}) {
    int x = int(centre.x) - w / 2;
    int y = 800 - int(centre.y) - h / 2;
    std::string folder = "deco_" + name + "/";
    picture(folder + name + "_k_" + std::to_string(category) + "_" + std::to_string(x) + "_" +
                std::to_string(y) + ".png",
            w, h, c);
    canvas->addItemDeco((root / folder).string() + "x_k_icon.png", 1);
    return newest();
  }
  ZuSprite* newest() const {
    ZuSprite* best = nullptr;
    for (auto& item : canvas->getItems())
      if (!best || item->getID() > best->getID()) best = item.get();
    return best;
  }

  kv::Image frameImage() { return HeadlessTest::frame(); }

  Fingers fingers;
  kv::RefPtr<kv::Node> panel;
  kv::RefPtr<ZuRenderManager> canvas;
  RecordingListener listener;
  std::filesystem::path root;
};

}  // namespace kvtest
