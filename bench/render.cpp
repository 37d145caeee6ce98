// Render layer speed, headless at 640 x 1136: frames of 30, 100 and 300 alpha sprites of
// 200 x 200 through the engine beside the same quads drawn by a bare GL loop (the limit), an
// 800 x 800 texture upload, and an 800 x 1195 render target saved as PNG. Every measured frame
// ends with glFinish: llvmpipe drops queued frames that a later opaque clear covers.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/BareGL.h"
#include "bench/BenchTable.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "hosts/headless/HeadlessGLView.h"

namespace {

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 1136;
constexpr int kSpriteSide = 200;
constexpr int kUploadSide = 800;
constexpr int kSaveWidth = 800;
constexpr int kSaveHeight = 1195;

// A soft disc: opaque in the middle, fading out to transparent corners.
std::vector<uint8_t> discPixels(int side) {
  std::vector<uint8_t> px(size_t(side) * side * 4);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      float dx = (x + 0.5f) / side - 0.5f, dy = (y + 0.5f) / side - 0.5f;
      float a = std::clamp(1.5f - 3.0f * std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      uint8_t* p = &px[(size_t(y) * side + x) * 4];
      p[0] = uint8_t(255 * (x % 64) / 63);
      p[1] = uint8_t(255 * (y % 64) / 63);
      p[2] = 180;
      p[3] = uint8_t(a * 255);
    }
  }
  return px;
}

kv::Vec2 spritePosition(int i) {
  return {float(100 + (i * 137) % 440), float(100 + (i * 251) % 936)};
}

// One director on one headless frame for the whole program.
struct World {
  kv::RefPtr<kv::Scene> scene;
  kv::RefPtr<kv::Texture2D> texture;
  std::vector<uint8_t> disc = discPixels(kSpriteSide);
  bool ok = false;

  static World& get() {
    static World world;
    return world;
  }
  World() {
    auto view = kv::HeadlessGLView::create(kFrameWidth, kFrameHeight);
    if (!view) return;
    kv::Director* director = kv::Director::getInstance();
    director->setOpenGLView(std::move(view));
    scene = kv::Scene::create();
    director->runWithScene(scene);
    director->mainLoop();
    texture = kv::Texture2D::createWithRGBA(disc.data(), kSpriteSide, kSpriteSide);
    ok = texture != nullptr;
  }
  void fill(int count) {
    scene->removeAllChildren();
    for (int i = 0; i < count; ++i) {
      auto sprite = kv::Sprite::createWithTexture(texture);
      sprite->setPosition(spritePosition(i));
      scene->addChild(sprite);
    }
  }
};

void BM_EngineFrame(benchmark::State& state) {
  World& world = World::get();
  if (!world.ok) return state.SkipWithError("no headless GL");
  world.fill(int(state.range(0)));
  kv::Director* director = kv::Director::getInstance();
  for (auto _ : state) {
    director->drawScene();
    glFinish();
  }
  state.counters["draw_calls"] = director->getRenderer()->getDrawCallCount();
}

// The limit: the same quads, precomputed, one upload and one draw call, with the state a frame
// needs set each time (as the engine does), nothing else.
class BareGL {
 public:
  BareGL(const std::vector<uint8_t>& straightDisc, int count) : m_bare(kFrameWidth, kFrameHeight) {
    std::vector<uint8_t> premultiplied = straightDisc;
    kv::premultiplyAlpha(premultiplied.data(), premultiplied.size() / 4);
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    kv::setClampedSampling();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSpriteSide, kSpriteSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 premultiplied.data());
    const kv::Color4B white{255, 255, 255, 255};
    const float half = kSpriteSide / 2.0f;
    for (int i = 0; i < count; ++i) {
      kv::Vec2 p = spritePosition(i);
      const kv::QuadVertex quad[4] = {{p.x - half, p.y + half, white, 0, 0},
                                      {p.x - half, p.y - half, white, 0, 1},
                                      {p.x + half, p.y + half, white, 1, 0},
                                      {p.x + half, p.y - half, white, 1, 1}};
      m_bare.addQuad(quad);
    }
    m_bare.addDraw(m_texture, true);
    m_bare.finish();
  }
  ~BareGL() { glDeleteTextures(1, &m_texture); }
  void frame() { m_bare.frame(); }

 private:
  kvbench::BareGL m_bare;
  GLuint m_texture = 0;
};

void BM_BareGLFrame(benchmark::State& state) {
  World& world = World::get();
  if (!world.ok) return state.SkipWithError("no headless GL");
  BareGL bare(world.disc, int(state.range(0)));
  for (auto _ : state)
    bare.frame();
}

// Engine and bare frames in turns, so that both meet the same load from other processes (the
// machine is shared); the ratio of the two sums is what the engine costs over the limit.
void BM_EngineVersusBareGL(benchmark::State& state) {
  World& world = World::get();
  if (!world.ok) return state.SkipWithError("no headless GL");
  const int count = int(state.range(0));
  world.fill(count);
  BareGL bare(world.disc, count);
  kv::Director* director = kv::Director::getInstance();
  using Clock = std::chrono::steady_clock;
  Clock::duration engineTime{}, bareTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    director->drawScene();
    glFinish();
    auto t1 = Clock::now();
    bare.frame();
    auto t2 = Clock::now();
    engineTime += t1 - t0;
    bareTime += t2 - t1;
  }
  const double n = double(state.iterations());
  state.counters["engine_ms"] = std::chrono::duration<double, std::milli>(engineTime).count() / n;
  state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bareTime).count() / n;
  state.counters["ratio"] = double(engineTime.count()) / double(bareTime.count());
}

void BM_TextureUpload800(benchmark::State& state) {
  World& world = World::get();
  if (!world.ok) return state.SkipWithError("no headless GL");
  std::vector<uint8_t> pixels = discPixels(kUploadSide);
  for (auto _ : state) {
    auto texture = kv::Texture2D::createWithRGBA(pixels.data(), kUploadSide, kUploadSide);
    glFinish();
    benchmark::DoNotOptimize(texture.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

void BM_TextureUpdate800(benchmark::State& state) {
  World& world = World::get();
  if (!world.ok) return state.SkipWithError("no headless GL");
  std::vector<uint8_t> pixels = discPixels(kUploadSide);
  auto texture = kv::Texture2D::createWithRGBA(pixels.data(), kUploadSide, kUploadSide);
  for (auto _ : state) {
    // No frame uses the texture, and glFinish lets the previous update land first.
    texture->updateRGBA(pixels.data());
    glFinish();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

void BM_RenderTargetSavePng(benchmark::State& state) {
  World& world = World::get();
  if (!world.ok) return state.SkipWithError("no headless GL");
  world.fill(30);
  auto path = std::filesystem::temp_directory_path() / "kelvoria_bench_render_save.png";
  kv::Renderer& renderer = *kv::Director::getInstance()->getRenderer();
  for (auto _ : state) {
    auto target = kv::RenderTarget::create(kSaveWidth, kSaveHeight);
    target->begin(renderer);
    world.scene->visit(renderer, kv::AffineTransform::scaling(1.25f, 1.25f));
    target->end();
    if (!target->saveToFile(path.string(), false)) state.SkipWithError("save failed");
  }
  std::filesystem::remove(path);
}

BENCHMARK(BM_EngineFrame)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareGLFrame)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineVersusBareGL)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureUpload800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureUpdate800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderTargetSavePng)->Unit(benchmark::kMillisecond);

// Keeps the interleaved runs' ratios so that main can print them together.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ratios;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto ratio = run.counters.find("ratio");
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && ratio != run.counters.end()) {
        ratios[run.benchmark_name()] = ratio->second;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  constexpr double kTargetRatio = 1.15;
  for (int count : {30, 100, 300}) {
    auto found = reporter.ratios.find("BM_EngineVersusBareGL/" + std::to_string(count));
    if (found == reporter.ratios.end()) continue;
    kvbench::addRow({"sprites vs bare GL, " + std::to_string(count) + " sprites, one texture",
                     "engine frame", "bare GL loop", found->second, kvbench::Goal::AtMost,
                     kTargetRatio});
  }
  kvbench::printRows();
  kv::Director::destroyInstance();
  benchmark::Shutdown();
  return 0;
}
