// GIF playback cost: one frame step of a decoded 200 x 200 file (colour indices to the pixels of
// a texture, and their upload), taken where the app takes it: right after a frame was drawn and
// swapped, so an upload into a texture that frame still samples would wait for it. Beside it,
// in the same run and in turn, the least such a step can do: a 256-entry table lookup into a
// ready buffer and one upload into a texture nothing draws. The goal row is the step of a playing
// file; two more lines tell what the first showing of each frame costs (it is drawn on the GPU
// then, once) and what a step of a file too large to keep its frames costs.
#include <GLES2/gl2.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchTable.h"
#include "core/canvas/GIFSprite.h"
#include "engine/base/Log.h"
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
constexpr int kSteps = 200;  // of each, interleaved
const int kFramesPerStep = int(GIFSprite::kFrameInterval * 60 + 0.5f);
constexpr double kLimitNsPerPixel = 0.5;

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

}  // namespace

int main() {
  kv::setLogToStderr(false);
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

  // Ours: a playing sprite on screen, stepped by hand (its timer stopped) after each frame.
  kv::RefPtr<GIFSprite> gif = GIFSprite::create();
  if (!gif->loadImage((dir / "bench.gif").string(), kSide, false, false)) return 1;
  gif->setPlaying(false);
  gif->setPosition(100, 100);
  scene->addChild(gif);

  // The peer: a ready table and buffer, and a texture of its own.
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

  kv::RefPtr<GIFSprite> many = GIFSprite::create();
  if (!many->loadImage((dir / "many.gif").string(), kSide, false, false)) return 1;
  many->setPlaying(false);
  many->setPosition(340, 100);
  scene->addChild(many);

  std::vector<double> ours, firstShowings, manySteps, peer;
  for (int step = 0; step < kSteps; ++step) {
    // The frames drawn between two steps in the app (0.3 s at 60 frames a second), the last
    // just swapped when the step comes.
    for (int f = 0; f < kFramesPerStep; ++f)
      director->mainLoop();
    auto t0 = Clock::now();
    gif->frameLoop(0);
    auto t1 = Clock::now();
    (step < kFrames ? firstShowings : ours)
        .push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());

    for (int f = 0; f < kFramesPerStep; ++f)
      director->mainLoop();
    t0 = Clock::now();
    many->frameLoop(0);
    t1 = Clock::now();
    manySteps.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());

    for (int f = 0; f < kFramesPerStep; ++f)
      director->mainLoop();
    t0 = Clock::now();
    const std::vector<GifByteType>& raster = frames[size_t(step) % frames.size()];
    for (size_t i = 0; i < raster.size(); ++i)
      std::memcpy(buffer.data() + i * 4, &table[raster[i]], 4);
    glBindTexture(GL_TEXTURE_2D, peerTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
    t1 = Clock::now();
    peer.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
  }
  glDeleteTextures(1, &peerTexture);

  const double pixels = double(kSide) * kSide;
  const double oursNs = kvbench::median(ours) / pixels, peerNs = kvbench::median(peer) / pixels;
  kvbench::addRow({"GIF frame step after decode, 200 x 200", kvbench::format(oursNs, "ns/px"),
                   "limit " + kvbench::format(kLimitNsPerPixel, "ns/px") +
                       " (table + upload loop " + kvbench::format(peerNs, "ns/px") + ")",
                   oursNs / kLimitNsPerPixel, kvbench::Goal::AtMost, 1.0});
  std::printf("gif: first showing of each frame %s, step of a %d-frame file %s\n",
              kvbench::format(kvbench::median(firstShowings) / pixels, "ns/px").c_str(),
              kManyFrames, kvbench::format(kvbench::median(manySteps) / pixels, "ns/px").c_str());
  kvbench::printRows();
  gif = nullptr;
  many = nullptr;
  scene = nullptr;
  kv::Director::destroyInstance();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
