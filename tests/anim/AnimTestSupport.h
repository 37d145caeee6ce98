// Shared pieces of the animation tests: a director with a virtual clock on a headless 640 x 1136
// frame (one design point per pixel), a temporary folder for animation files and their
// pictures, and pixel lookup in world coordinates.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace animtest {

namespace fs = std::filesystem;

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 1136;

struct TempDir {
  fs::path path;
  TempDir() {
    static int counter = 0;
    path = fs::temp_directory_path() /
           ("kelvoria-anim-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A solid w x h PNG at `path`.
inline void writeSolidPng(const std::string& path, int w, int h, kv::Color4B c) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = c.r;
    px[i + 1] = c.g;
    px[i + 2] = c.b;
    px[i + 3] = c.a;
  }
  kv::Image image;
  ASSERT_TRUE(image.initWithRGBA(px.data(), w, h));
  ASSERT_TRUE(image.saveToPng(path, true));
}

inline kv::Color4B pixelAt(const kv::Image& image, int worldX, int worldY) {
  const int row = image.getHeight() - 1 - worldY;
  const uint8_t* p = image.getData() + (size_t(row) * image.getWidth() + worldX) * 4;
  return {p[0], p[1], p[2], p[3]};
}

inline bool near(kv::Color4B a, kv::Color4B b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

inline std::string describe(kv::Color4B c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// A director on a headless frame with the virtual clock; skips when there is no EGL.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::Director::destroyInstance();
    director = kv::Director::getInstance();
    director->setClock(std::make_unique<kv::VirtualClock>());
    auto view = kv::HeadlessGLView::create(kFrameWidth, kFrameHeight);
    if (!view) GTEST_SKIP() << "no headless GL (EGL) on this machine";
    director->setOpenGLView(std::move(view));
    director->setClearColor(kv::Color4F(0, 0, 0, 1));
    scene = kv::Scene::create();
    director->runWithScene(scene);
  }
  void TearDown() override {
    scene.reset();
    kv::TextureCache::getInstance()->removeAllTextures();
    kv::Director::destroyInstance();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      director->mainLoop();
  }
  kv::Image frame() {
    director->drawScene();
    return director->getRenderer()->readPixels();
  }
  kv::Director* director = nullptr;
  kv::RefPtr<kv::Scene> scene;
};

}  // namespace animtest

#define EXPECT_COLOR_NEAR(actual, expected, tolerance)             \
  EXPECT_TRUE(::animtest::near((actual), (expected), (tolerance))) \
      << "got " << ::animtest::describe(actual) << ", want " << ::animtest::describe(expected)
