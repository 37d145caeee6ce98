// Canvas costs: one touch (began, move, ended) through the engine's dispatch over 50 and 200
// items, and one frame of a canvas with 50 items; each beside the same work done with bare
// sprites (hit test and move by hand, or plain drawing) to show what the canvas adds.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/app/ZuGlobalVal.h"
#include "core/canvas/ZuRenderManager.h"
#include "engine/base/Log.h"
#include "engine/input/Touch.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/render/Image.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace {

namespace fs = std::filesystem;
constexpr float kPanelY = 160;
constexpr int kItemSide = 100;

// One headless director, a storage root with `count` decoration pictures on a grid.
struct World {
  kv::RefPtr<kv::Scene> scene;
  kv::RefPtr<kv::Node> panel;
  fs::path root;
  std::vector<std::string> files;

  bool open(int count) {
    kv::setLogToStderr(false);
    kv::Director::destroyInstance();
    kv::FileUtils::getInstance()->setAssetRoot(KELVORIA_SOURCE_DIR "/assets");
    auto view = kv::HeadlessGLView::create(640, 1136);
    if (!view) return false;
    kv::Director* d = kv::Director::getInstance();
    d->setOpenGLView(std::move(view));
    scene = kv::Scene::create();
    d->runWithScene(scene);
    d->mainLoop();
    panel = kv::Node::create();
    panel->setPosition(0, kPanelY);
    scene->addChild(panel);
    ZuGlobalVal::PANEL_X = 0;
    ZuGlobalVal::PANEL_Y = kPanelY;
    root = fs::temp_directory_path() / ("kv_bench_canvas_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "deco");
    std::vector<uint8_t> px(kItemSide * kItemSide * 4);
    for (int i = 0; i < count; ++i) {
      for (size_t p = 0; p < px.size(); p += 4) {
        px[p] = uint8_t(i * 37);
        px[p + 1] = uint8_t(i * 91);
        px[p + 2] = 200;
        px[p + 3] = 255;
      }
      kv::Image image;
      image.initWithRGBA(px.data(), kItemSide, kItemSide);
      int x = (i % 14) * 50, y = (i / 14 % 14) * 50;
      std::string name =
          "d" + std::to_string(i) + "_k_2_" + std::to_string(x) + "_" + std::to_string(y) + ".png";
      image.saveToPng((root / "deco" / name).string(), true);
      files.push_back((root / "deco" / name).string());
    }
    return true;
  }
  ~World() {
    panel.reset();
    scene.reset();
    kv::Director::destroyInstance();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  kv::RefPtr<ZuRenderManager> makeCanvas() {
    auto canvas = ZuRenderManager::create();
    panel->addChild(canvas);
    canvas->addItemDeco((root / "deco").string() + "/x_k_icon.png", 1);
    return canvas;
  }
};

// The touch lands on the topmost item's centre and drags it by 20 canvas units.
void touchCycle(kv::Director* d, kv::Vec2 worldPoint) {
  const float y = 1136 - worldPoint.y;
  d->handleTouchDown(0, worldPoint.x, y);
  d->handleTouchesMove({0}, {kv::Vec2(worldPoint.x + 16, y)});
  d->handleTouchUp(0, worldPoint.x + 16, y);
}

void BM_CanvasTouch(benchmark::State& state) {
  World w;
  if (!w.open(int(state.range(0)))) return state.SkipWithError("no headless GL");
  auto canvas = w.makeCanvas();
  kv::Director* d = kv::Director::getInstance();
  ZuSprite* top = canvas->getItems().back().get();
  for (auto _ : state) {
    // Nothing selected at every began, as after a tap on empty canvas.
    ZuRenderManager::SEL_ITEM = -1;
    canvas->allDisableBox();
    top->setPosition(400, 400);
    touchCycle(d, {320, kPanelY + 320});
  }
  state.counters["items"] = double(canvas->getItems().size());
}
BENCHMARK(BM_CanvasTouch)->Arg(50)->Arg(200);

// The same touch with bare sprites: a multi-touch receiver that hit-tests the children topmost
// first and drags the one it found.
void BM_BareSpritesTouch(benchmark::State& state) {
  World w;
  if (!w.open(int(state.range(0)))) return state.SkipWithError("no headless GL");
  auto holder = kv::Node::create();
  holder->setScale(0.8f);
  w.panel->addChild(holder);
  std::vector<kv::Sprite*> sprites;
  for (auto& f : w.files) {
    auto s = kv::Sprite::create(f);
    s->setPosition(float(sprites.size() % 14 * 50 + 50), 400);
    holder->addChild(s);
    sprites.push_back(s.get());
  }
  kv::Sprite* dragged = nullptr;
  kv::AllAtOnceHandlers h;
  h.began = [&](const std::vector<kv::Touch*>& t) {
    for (auto it = sprites.rbegin(); it != sprites.rend(); ++it) {
      kv::Vec2 p = (*it)->convertToNodeSpace(t[0]->getLocation());
      kv::Size s = (*it)->getContentSize();
      if (p.x > 0 && p.x < s.width && p.y > 0 && p.y < s.height) {
        dragged = *it;
        break;
      }
    }
  };
  h.moved = [&](const std::vector<kv::Touch*>& t) {
    if (dragged) dragged->setPosition(dragged->getPosition() + t[0]->getDelta() * 1.25f);
  };
  h.ended = [&](const std::vector<kv::Touch*>&) { dragged = nullptr; };
  kv::Director* d = kv::Director::getInstance();
  d->getTouchDispatcher().addAllAtOnce(holder.get(), -1, h);
  for (auto _ : state) {
    sprites.back()->setPosition(400, 400);
    touchCycle(d, {320, kPanelY + 320});
  }
}
BENCHMARK(BM_BareSpritesTouch)->Arg(50)->Arg(200);

void drawFrames(benchmark::State& state, const std::function<void()>& beforeEach) {
  kv::Director* d = kv::Director::getInstance();
  for (auto _ : state) {
    beforeEach();
    d->drawScene();
    glFinish();  // count the GPU's work too
  }
}

void BM_CanvasFrame(benchmark::State& state) {
  World w;
  if (!w.open(int(state.range(0)))) return state.SkipWithError("no headless GL");
  auto canvas = w.makeCanvas();
  drawFrames(state, [] {});
  state.counters["items"] = double(canvas->getItems().size());
}
BENCHMARK(BM_CanvasFrame)->Arg(50);

// As a frame was before the background went up only when it changed: 2.5 MB sent each draw.
void BM_CanvasFrameResendingBackground(benchmark::State& state) {
  World w;
  if (!w.open(int(state.range(0)))) return state.SkipWithError("no headless GL");
  auto canvas = w.makeCanvas();
  drawFrames(state, [&] { canvas->editPixels(); });
}
BENCHMARK(BM_CanvasFrameResendingBackground)->Arg(50);

// The same pictures as bare sprites over a plain white sprite.
void BM_BareSpritesFrame(benchmark::State& state) {
  World w;
  if (!w.open(int(state.range(0)))) return state.SkipWithError("no headless GL");
  auto holder = kv::Node::create();
  holder->setScale(0.8f);
  w.panel->addChild(holder);
  std::vector<uint8_t> white(800 * 800 * 4, 255);
  auto background =
      kv::Sprite::createWithTexture(kv::Texture2D::createWithRGBA(white.data(), 800, 800));
  background->setAnchorPoint({0, 0});
  background->setBlendFunc(kv::BlendFunc::DISABLE);
  holder->addChild(background);
  int i = 0;
  for (auto& f : w.files) {
    auto s = kv::Sprite::create(f);
    s->setPosition(float(i % 14 * 50 + 50), float(750 - i / 14 % 14 * 50));
    holder->addChild(s, 1);
    ++i;
  }
  drawFrames(state, [] {});
}
BENCHMARK(BM_BareSpritesFrame)->Arg(50);

}  // namespace

BENCHMARK_MAIN();
