// Shared pieces of the render tests: a director on a headless GL frame with one design point
// per pixel, pixel lookup in world coordinates, test textures and a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Log.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace kvtest {

constexpr kv::Color4B kRed{255, 0, 0, 255};
constexpr kv::Color4B kGreen{0, 255, 0, 255};
constexpr kv::Color4B kBlue{0, 0, 255, 255};
constexpr kv::Color4B kWhite{255, 255, 255, 255};
constexpr kv::Color4B kBlack{0, 0, 0, 255};
constexpr kv::Color4B kClear{0, 0, 0, 0};

// The frame is as wide as the design (640), so a design point is a pixel.
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 1136;

inline std::vector<uint8_t> solidPixels(int w, int h, kv::Color4B c) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = c.r;
    px[i + 1] = c.g;
    px[i + 2] = c.b;
    px[i + 3] = c.a;
  }
  return px;
}

// Rows top-first: top-left red, top-right green, bottom-left blue, bottom-right white. Any turn
// or mirror of it shows in which corner each colour lands.
inline std::vector<uint8_t> quadrantPixels(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      kv::Color4B c = y < h / 2 ? (x < w / 2 ? kRed : kGreen) : (x < w / 2 ? kBlue : kWhite);
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  }
  return px;
}

// World coordinates (origin bottom-left, y up) into an upright image.
inline kv::Color4B pixelAt(const kv::Image& image, int worldX, int worldY) {
  int row = image.getHeight() - 1 - worldY;
  const uint8_t* p = image.getData() + (size_t(row) * image.getWidth() + worldX) * 4;
  return {p[0], p[1], p[2], p[3]};
}

inline bool near(kv::Color4B a, kv::Color4B b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

inline std::string describe(kv::Color4B c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
         std::to_string(c.a) + ")";
}

#define EXPECT_COLOR_NEAR(actual, expected, tolerance)           \
  EXPECT_TRUE(::kvtest::near((actual), (expected), (tolerance))) \
      << "got " << ::kvtest::describe(actual) << ", want " << ::kvtest::describe(expected)

// A director that draws into a headless frame; skips the test when there is no EGL.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::Director::destroyInstance();
    director = kv::Director::getInstance();
    auto view = kv::HeadlessGLView::create(kFrameWidth, kFrameHeight);
    if (!view) GTEST_SKIP() << "no headless GL (EGL) on this machine";
    this->view = view.get();
    director->setOpenGLView(std::move(view));
    director->setClearColor(kv::Color4F(0, 0, 0, 1));
    scene = kv::Scene::create();
    director->runWithScene(scene);
    director->mainLoop();  // the scene becomes the running one
    tempDir = std::filesystem::temp_directory_path() /
              ("kv_render_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(tempDir);
  }
  void TearDown() override {
    scene.reset();
    kv::Director::destroyInstance();
    std::error_code ec;
    if (!tempDir.empty()) std::filesystem::remove_all(tempDir, ec);
  }
  kv::Renderer& renderer() { return *director->getRenderer(); }
  // Draws the running scene and reads the frame back.
  kv::Image frame() {
    director->drawScene();
    return renderer().readPixels();
  }

  kv::Director* director = nullptr;
  kv::HeadlessGLView* view = nullptr;
  kv::RefPtr<kv::Scene> scene;
  std::filesystem::path tempDir;
};

}  // namespace kvtest
