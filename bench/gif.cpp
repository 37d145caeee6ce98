// GIF playback cost, 200 x 200. The goal row: the first showing of a frame (its colour indices
// turned into the pixels of the frame's texture, made at load, the way the renderer measured to
// be faster on this GPU), timed until that work has finished (glFinish), against the least a CPU
// can do for the same picture: a 256-entry table lookup into a ready buffer and one upload into a
// ready texture, also timed until glFinish. Every side comes after frames drawn and swapped as the
// app draws them, with those finished before the clock starts (glFinish on both sides of the work),
// in turn, in the same round; every frame of a new sprite is a first showing, so each round loads
// the file anew (timed apart, printed). Beside it, both ways of drawing a frame held to the same
// clock (the GPU palette pass and the CPU lookup with its upload), the GPU memory the kept frames
// take, and a row that every texture of a sprite is gone with it. Two more lines: a step to a frame
// already kept as a texture, and a step of a file too large to keep its frames.
#include <GLES2/gl2.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTable.h"
#include "core/canvas/GIFSprite.h"
#include "engine/base/Log.h"
#include "engine/render/PaletteTexture.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "hosts/headless/HeadlessGLView.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSide = 200;
constexpr int kFrames = 8;
// Over GIFSprite::kMaxKeptFramePixels at 200 x 200: drawn into two textures in turn.
constexpr int kManyFrames = 64;
constexpr int kRounds = 15;  // sprites loaded anew, kFrames - 1 first showings each
constexpr int kSteps = 120;  // steps to kept frames and of the large file, interleaved
const int kFramesPerStep = int(GIFSprite::kFrameInterval * 60 + 0.5f);
constexpr double kGoalRatio = 1.5;  // first showing over the table-and-upload loop

// Pseudo-random indices over all 256 colours (the transparent one among them), a new pattern
// per frame, so that no step can be skipped as unchanged.
std::vector<std::vector<GifByteType>> framesOfIndices(int count) {
  std::vector<std::vector<GifByteType>> frames(static_cast<size_t>(count));
  uint32_t seed = 12345;
  for (auto& f : frames) {
    f.resize(size_t(kSide) * kSide);
    for (GifByteType& b : f) {
      seed = seed * 1664525u + 1013904223u;
      b = GifByteType(seed >> 24);
    }
  }
  return frames;
}

bool writeGif(const fs::path& path, const std::vector<std::vector<GifByteType>>& frames) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i)
    colours[i] = {GifByteType(i), GifByteType(255 - i), GifByteType(i * 7)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  bool ok = EGifPutScreenDesc(gif, kSide, kSide, 8, 0, map) == GIF_OK;
  for (const auto& f : frames) {
    ok = ok && EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr) == GIF_OK;
    for (int row = 0; ok && row < kSide; ++row)
      ok = EGifPutLine(gif, const_cast<GifByteType*>(f.data()) + size_t(row) * kSide, kSide) ==
           GIF_OK;
  }
  GifFreeMapObject(map);
  return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

const char* pathName(kv::PalettePath path) {
  return path == kv::PalettePath::Cpu ? "CPU lookup + upload" : "GPU palette pass";
}

}  // namespace

int main(int argc, char** argv) {
  kv::setLogToStderr(false);
  const int rounds = kvbench::roundsOption(argc, argv, kRounds);
  const fs::path dir = fs::temp_directory_path() / ("kv_bench_gif_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto frames = framesOfIndices(kFrames);
  static_assert(int64_t(kSide) * kSide * kFrames <= GIFSprite::kMaxKeptFramePixels);
  static_assert(int64_t(kSide) * kSide * kManyFrames > GIFSprite::kMaxKeptFramePixels);
  if (!writeGif(dir / "bench.gif", frames) ||
      !writeGif(dir / "many.gif", framesOfIndices(kManyFrames))) {
    std::fprintf(stderr, "gif bench: cannot write the file\n");
    return 1;
  }
  auto view = kv::HeadlessGLView::create(640, 1136);
  if (!view) {
    std::fprintf(stderr, "gif bench: no headless GL\n");
    return 1;
  }
  kv::Director* director = kv::Director::getInstance();
  director->setOpenGLView(std::move(view));
  kv::RefPtr<kv::Scene> scene = kv::Scene::create();
  director->runWithScene(scene);

  // A playing sprite on screen, stepped by hand (its timer stopped) after each frame.
  const fs::path file = dir / "bench.gif";
  auto loadSprite = [&](const fs::path& path, float x) {
    kv::RefPtr<GIFSprite> sprite = GIFSprite::create();
    if (!sprite->loadImage(path.string(), kSide, false, false)) return kv::RefPtr<GIFSprite>();
    sprite->setPlaying(false);
    sprite->setPosition(x, 100);
    scene->addChild(sprite);
    return sprite;
  };

  // The peer: a ready table and buffer, and a texture of its own. The same table is the
  // palette of both ways held side by side.
  std::array<uint32_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const uint8_t rgba[4] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 255};
    if (i != GIFSprite::kTransparentIndex) std::memcpy(&table[size_t(i)], rgba, 4);
  }
  std::vector<uint8_t> buffer(size_t(kSide) * kSide * 4);
  GLuint peerTexture = 0;
  glGenTextures(1, &peerTexture);
  glBindTexture(GL_TEXTURE_2D, peerTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               buffer.data());
  int peerFrame = 0;
  auto peerStep = [&] {
    const std::vector<GifByteType>& raster = frames[size_t(peerFrame++) % frames.size()];
    for (size_t i = 0; i < raster.size(); ++i)
      std::memcpy(buffer.data() + i * 4, &table[raster[i]], 4);
    glBindTexture(GL_TEXTURE_2D, peerTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
  };
  // The frames drawn between two steps in the app while something moves (0.3 s at 60 frames a
  // second), the last just swapped when the step comes. Each is asked for: frames are drawn on
  // demand, and a screen at rest would leave the GPU idle for the step.
  auto framesBetweenSteps = [&] {
    for (int f = 0; f < kFramesPerStep; ++f) {
      director->requestFrame();
      director->mainLoop();
    }
  };
  // Nanoseconds of `work` until the GPU has finished it; the frames before it are finished
  // first, so that neither side is charged with them.
  auto timed = [](auto&& work) {
    glFinish();
    const auto t0 = Clock::now();
    work();
    glFinish();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  };

  // The app's own choice: the first frames any sprite shows are its trials.
  const std::shared_ptr<kv::PalettePathChoice> choice =
      director->getRenderer()->getPalettePathChoice();
  for (int round = 0; !choice->isDecided() && round < 4; ++round) {
    kv::RefPtr<GIFSprite> warmUp = loadSprite(file, 100);
    if (!warmUp) return 1;
    for (int f = 1; f < kFrames; ++f) {
      framesBetweenSteps();
      warmUp->frameLoop(0);
    }
    warmUp->removeFromParent();
  }
  if (!choice->isDecided()) {
    std::fprintf(stderr, "gif bench: the renderer did not choose a way\n");
    return 1;
  }
  // Either way on its own, into new textures as a sprite's first showings are.
  auto forcedWay = [&](kv::PalettePath path) {
    auto forced = std::make_shared<kv::PalettePathChoice>();
    forced->force(path);
    kv::RefPtr<kv::PaletteTexture> texture =
        kv::PaletteTexture::create(kSide, kSide, kFrames + 1, forced);
    if (texture) texture->setPalette(table);
    return texture;
  };

  std::vector<double> firstShowings, peerFirst, gpuFirst, cpuFirst, loads;
  for (int round = 0; round < rounds; ++round) {
    kv::RefPtr<GIFSprite> fresh;
    framesBetweenSteps();
    loads.push_back(timed([&] { fresh = loadSprite(file, 100); }));
    kv::RefPtr<kv::PaletteTexture> gpu = forcedWay(kv::PalettePath::Gpu);
    kv::RefPtr<kv::PaletteTexture> cpu = forcedWay(kv::PalettePath::Cpu);
    if (!fresh || !gpu || !cpu) return 1;
    // loadImage showed frame 0 already; every later frame is shown for the first time.
    for (int f = 1; f < kFrames; ++f) {
      const GifByteType* raster = frames[size_t(f)].data();
      framesBetweenSteps();
      firstShowings.push_back(timed([&] { fresh->frameLoop(0); }));
      framesBetweenSteps();
      peerFirst.push_back(timed(peerStep));
      framesBetweenSteps();
      gpuFirst.push_back(timed([&] { gpu->draw(f + 1, raster); }));
      framesBetweenSteps();
      cpuFirst.push_back(timed([&] { cpu->draw(f + 1, raster); }));
    }
    fresh->removeFromParent();
  }

  kv::RefPtr<GIFSprite> gif = loadSprite(file, 100);
  kv::RefPtr<GIFSprite> many = loadSprite(dir / "many.gif", 340);
  if (!gif || !many) return 1;
  std::vector<double> keptSteps, manySteps, peerSteps;
  std::vector<GLuint> keptNames;  // every texture the small file's sprite showed
  keptNames.push_back(gif->getTexture()->getName());
  for (int step = 0; step < kSteps; ++step) {
    framesBetweenSteps();
    const double t = timed([&] { gif->frameLoop(0); });
    if (step >= kFrames) keptSteps.push_back(t);  // every frame kept by now
    if (step < kFrames) keptNames.push_back(gif->getTexture()->getName());
    framesBetweenSteps();
    manySteps.push_back(timed([&] { many->frameLoop(0); }));
    framesBetweenSteps();
    peerSteps.push_back(timed(peerStep));
  }
  glDeleteTextures(1, &peerTexture);
  // The sprite goes (as a button's player does when its picture is replaced), and a frame is
  // drawn so that the renderer lets go of the last texture it batched.
  gif->removeFromParent();
  gif = nullptr;
  framesBetweenSteps();
  int texturesLeft = 0;
  for (GLuint name : keptNames)
    texturesLeft += glIsTexture(name) == GL_TRUE;

  const double pixels = double(kSide) * kSide;
  const double firstNs = kvbench::median(firstShowings) / pixels;
  const double peerNs = kvbench::median(peerFirst) / pixels;
  const double frameKiB = pixels * 4 / 1024.0;
  const double keptMib = pixels * 4 * kFrames / (1024.0 * 1024.0);
  char kept[96];
  std::snprintf(kept, sizeof kept, "kept frames %d x %.1f KiB = %.2f MiB", kFrames, frameKiB,
                keptMib);
  kvbench::addRow(
      {"GIF frame first showing (palette pass finished) vs table-and-upload loop, " +
           std::to_string(kSide) + " x " + std::to_string(kSide),
       kvbench::format(firstNs, "ns/px") + " (" + pathName(choice->next()) + "), " + kept,
       kvbench::format(peerNs, "ns/px") + " (table + upload loop, glFinish)", firstNs / peerNs,
       kvbench::Goal::AtMost, kGoalRatio});
  const double bytesLeft = texturesLeft * pixels * 4;
  kvbench::addRow(
      {"GIF textures left after the sprite goes (" + std::to_string(keptNames.size()) +
           " shown: white + " + std::to_string(kFrames) + " kept frames)",
       std::to_string(texturesLeft) + " textures, " + kvbench::format(bytesLeft / 1024.0, "KiB", 1),
       "limit 0 bytes", bytesLeft, kvbench::Goal::AtMost, 0});
  std::printf(
      "gif: first showing by the GPU palette pass %s, by the CPU lookup + upload %s; the "
      "renderer's trials %s and %s, chose the %s\n",
      kvbench::format(kvbench::median(gpuFirst) / pixels, "ns/px").c_str(),
      kvbench::format(kvbench::median(cpuFirst) / pixels, "ns/px").c_str(),
      kvbench::format(choice->trialMedian(kv::PalettePath::Gpu), "ns/px").c_str(),
      kvbench::format(choice->trialMedian(kv::PalettePath::Cpu), "ns/px").c_str(),
      pathName(choice->next()));
  std::printf("gif: a load of the %d-frame file (read, decode, %d textures made, white drawn) %s\n",
              kFrames, kFrames + 1, kvbench::format(kvbench::median(loads) / 1e6, "ms", 3).c_str());
  std::printf("gif: step to a kept frame %s, step of a %d-frame file %s, table + upload %s\n",
              kvbench::format(kvbench::median(keptSteps) / pixels, "ns/px").c_str(), kManyFrames,
              kvbench::format(kvbench::median(manySteps) / pixels, "ns/px").c_str(),
              kvbench::format(kvbench::median(peerSteps) / pixels, "ns/px").c_str());
  kvbench::printRows();
  many = nullptr;
  scene = nullptr;
  kv::Director::destroyInstance();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
