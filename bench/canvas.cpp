// Canvas costs: one touch (began, move, ended) through the engine's dispatch over 50 and 200
// items, and one frame of a canvas with 50 items; each beside the same work done with bare
// sprites (hit test and move by hand, or plain drawing) to show what the canvas adds. For the
// goal table, in one run: the worst touch over 1000 items (only the lowest item lies under the
// finger, so every item is tested), a canvas of copies of one picture against bare sprites
// sharing one texture (both batch), and a canvas whose items each have a picture of their own
// against a bare GL loop issuing the same draws (background quad, one draw per item).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/BareGL.h"
#include "bench/BenchTable.h"
#include "core/canvas/ZuRenderManager.h"
#include "core/state/ZuGlobalVal.h"
#include "engine/base/Log.h"
#include "engine/input/Touch.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "hosts/headless/HeadlessGLView.h"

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
    canvas->setPanelOrigin({0, kPanelY});
    panel->addChild(canvas);
    canvas->addItemDeco((root / "deco").string() + "/x_k_icon.png", 1);
    return canvas;
  }
  // One decoration item (open(1)) and copies of it up to `count` items, on the grid of open().
  kv::RefPtr<ZuRenderManager> makeCanvasOfCopies(int count) {
    auto canvas = makeCanvas();
    const int id = canvas->getItems().front()->getID();
    for (int i = 1; i < count; ++i)
      canvas->copyItem(id);
    canvas->allDisableBox();
    ZuRenderManager::SEL_ITEM = -1;
    int i = 0;
    for (auto& item : canvas->getItems()) {
      item->setPosition(float((i % 14) * 50 + 50), float(750 - (i / 14 % 14) * 50));
      ++i;
    }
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

// The opaque white 800 x 800 paper the canvas draws under its items, as a bare sprite.
void addWhitePaper(kv::Node* holder) {
  std::vector<uint8_t> white(800 * 800 * 4, 255);
  auto background =
      kv::Sprite::createWithTexture(kv::Texture2D::createWithRGBA(white.data(), 800, 800));
  background->setAnchorPoint({0, 0});
  background->setBlendFunc(kv::BlendFunc::DISABLE);
  holder->addChild(background);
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
  addWhitePaper(holder.get());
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

// ---------------------------------------------------------------- goal rows

using Clock = std::chrono::steady_clock;
std::map<std::string, kvbench::Row> g_rows;

double ms(Clock::duration d, double n) {
  return std::chrono::duration<double, std::milli>(d).count() / n;
}

// Every item but the lowest lies away from the finger, so the hit test runs through all of
// them topmost first before it finds the lowest one.
void BM_CanvasTouchWorstCase(benchmark::State& state) {
  World w;
  if (!w.open(1)) return state.SkipWithError("no headless GL");
  const int count = int(state.range(0));
  auto canvas = w.makeCanvasOfCopies(count);
  const auto& items = canvas->getItems();
  for (size_t i = 1; i < items.size(); ++i)
    items[i]->setPosition(float(50 + i % 5 * 50), float(50 + i / 5 % 5 * 50));
  ZuSprite* lowest = items.front().get();
  kv::Director* d = kv::Director::getInstance();
  d->drawScene();
  Clock::duration spent{};
  for (auto _ : state) {
    ZuRenderManager::SEL_ITEM = -1;
    canvas->allDisableBox();
    lowest->setPosition(400, 400);
    auto t0 = Clock::now();
    touchCycle(d, {320, kPanelY + 320});
    spent += Clock::now() - t0;
  }
  if (ZuRenderManager::SEL_ITEM != lowest->getID()) state.SkipWithError("lowest item not hit");
  const double us = ms(spent, double(state.iterations())) * 1000;
  state.counters["touch_us"] = us;
  g_rows["touch"] = {
      "touch over " + std::to_string(count) + " items, worst case (lowest hit; began, move, ended)",
      kvbench::format(us, "us", 1),
      "limit 50 us",
      us / 50,
      kvbench::Goal::AtMost,
      1.0};
}
BENCHMARK(BM_CanvasTouchWorstCase)->Arg(1000);

// Copies of one picture on the canvas against bare sprites of one texture over a white
// sprite, frames in turns.
void BM_CanvasCopiesVersusSprites(benchmark::State& state) {
  World w;
  if (!w.open(1)) return state.SkipWithError("no headless GL");
  const int count = int(state.range(0));
  auto canvas = w.makeCanvasOfCopies(count);
  kv::Texture2D* shared = canvas->getItems().front()->getTexture();
  for (auto& item : canvas->getItems())
    if (item->getTexture() != shared) return state.SkipWithError("copies do not share");

  // The sprites stand in the same scene; each frame shows either them or the canvas.
  auto holder = kv::Node::create();
  holder->setPosition(0, kPanelY);
  holder->setScale(0.8f);
  w.scene->addChild(holder);
  addWhitePaper(holder.get());
  for (auto& item : canvas->getItems()) {
    auto s = kv::Sprite::createWithTexture(shared);
    s->setPosition(item->getPosition());
    holder->addChild(s, 1);
  }
  kv::Director* d = kv::Director::getInstance();
  Clock::duration oursTime{}, peerTime{};
  int oursCalls = 0, peerCalls = 0;
  for (auto _ : state) {
    w.panel->setVisible(true);
    holder->setVisible(false);
    auto t0 = Clock::now();
    d->drawScene();
    glFinish();
    auto t1 = Clock::now();
    oursCalls = d->getRenderer()->getDrawCallCount();
    w.panel->setVisible(false);
    holder->setVisible(true);
    auto t2 = Clock::now();
    d->drawScene();
    glFinish();
    auto t3 = Clock::now();
    peerCalls = d->getRenderer()->getDrawCallCount();
    oursTime += t1 - t0;
    peerTime += t3 - t2;
  }
  holder->removeFromParent();
  const double n = double(state.iterations());
  state.counters["canvas_ms"] = ms(oursTime, n);
  state.counters["sprites_ms"] = ms(peerTime, n);
  state.counters["canvas_draws"] = oursCalls;
  state.counters["sprite_draws"] = peerCalls;
  g_rows["batched " + std::to_string(count)] = {
      "canvas items vs sprites sharing one texture (batched), " + std::to_string(count) + " items",
      kvbench::format(ms(oursTime, n), "ms") + ", " + std::to_string(oursCalls) + " draws",
      kvbench::format(ms(peerTime, n), "ms") + ", " + std::to_string(peerCalls) + " draws",
      double(oursTime.count()) / double(peerTime.count()),
      kvbench::Goal::AtMost,
      1.15};
}
BENCHMARK(BM_CanvasCopiesVersusSprites)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond);

// The quad of a sprite's content rectangle in world space, as the engine draws it.
void addSpriteQuad(kvbench::BareGL& bare, const kv::Sprite& sprite) {
  const kv::AffineTransform& m = sprite.nodeToWorldTransform();
  const kv::Size s = sprite.getContentSize();
  const kv::Color4B white{255, 255, 255, 255};
  const kv::Vec2 tl = m.apply({0, s.height}), bl = m.apply({0, 0}),
                 tr = m.apply({s.width, s.height}), br = m.apply({s.width, 0});
  const kv::QuadVertex quad[4] = {{tl.x, tl.y, white, 0, 0},
                                  {bl.x, bl.y, white, 0, 1},
                                  {tr.x, tr.y, white, 1, 0},
                                  {br.x, br.y, white, 1, 1}};
  bare.addQuad(quad);
}

// Items with a picture (texture) each: the background quad and one draw per item, against the
// same draws from a bare GL loop sampling the same textures.
void BM_CanvasOwnTexturesVersusBareGL(benchmark::State& state) {
  World w;
  const int count = int(state.range(0));
  if (!w.open(count)) return state.SkipWithError("no headless GL");
  auto canvas = w.makeCanvas();
  kv::Director* d = kv::Director::getInstance();
  kvbench::BareGL bare(640, 1136);
  addSpriteQuad(bare, *canvas);
  bare.addDraw(canvas->getTexture()->getName(), false);
  for (auto& item : canvas->getItems()) {
    addSpriteQuad(bare, *item);
    bare.addDraw(item->getTexture()->getName(), true);
  }
  bare.finish();
  // The peer issues every draw, and the row holds the engine's cost of the same draws: fill
  // saving (which leaves out items under opaque ones) is off here; the frames bench measures it.
  kv::Renderer* renderer = d->getRenderer();
  renderer->setFillSaving(false);
  Clock::duration oursTime{}, peerTime{};
  int oursCalls = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    d->drawScene();
    glFinish();
    auto t1 = Clock::now();
    oursCalls = d->getRenderer()->getDrawCallCount();
    bare.frame();
    auto t2 = Clock::now();
    oursTime += t1 - t0;
    peerTime += t2 - t1;
  }
  renderer->setFillSaving(true);
  const double n = double(state.iterations());
  state.counters["canvas_ms"] = ms(oursTime, n);
  state.counters["bare_ms"] = ms(peerTime, n);
  state.counters["canvas_draws"] = oursCalls;
  state.counters["bare_draws"] = double(bare.drawCount());
  g_rows["own " + std::to_string(count)] = {
      "canvas items, a texture each, and background vs bare GL, " + std::to_string(count) +
          " items",
      kvbench::format(ms(oursTime, n), "ms") + ", " + std::to_string(oursCalls) + " draws",
      kvbench::format(ms(peerTime, n), "ms") + ", " + std::to_string(bare.drawCount()) +
          " draws (bare GL)",
      double(oursTime.count()) / double(peerTime.count()),
      kvbench::Goal::AtMost,
      1.15};
}
BENCHMARK(BM_CanvasOwnTexturesVersusBareGL)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

// Placing a decoration: the picture decoded on the main thread and uploaded (no item of it on
// the canvas, so no texture to share), against placing it beside an item that already shows it
// (the texture is shared, nothing is read or decoded). Each placed item is removed untimed.
void BM_CanvasPlaceDecoration(benchmark::State& state) {
  World w;
  if (!w.open(1)) return state.SkipWithError("no headless GL");
  auto canvas = w.makeCanvas();
  const bool sharing = state.range(0) == 1;
  if (!sharing) canvas->delItem(canvas->getItems().front()->getID());
  const std::string path = (w.root / "deco").string() + "/x_k_icon.png";
  for (auto _ : state) {
    canvas->addItemDeco(path, 1);
    state.PauseTiming();
    canvas->delItem(canvas->getItems().back()->getID());
    state.ResumeTiming();
  }
  state.SetLabel(sharing ? "beside an item of the same picture" : "first item of its picture");
}
BENCHMARK(BM_CanvasPlaceDecoration)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  for (const char* key : {"batched 50", "batched 1000", "own 50", "touch"}) {
    auto found = g_rows.find(key);
    if (found != g_rows.end()) kvbench::addRow(found->second);
  }
  kvbench::printRows();
  benchmark::Shutdown();
  return 0;
}
