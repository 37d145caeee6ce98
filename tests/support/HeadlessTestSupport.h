// Pieces every headless pixel test shares: test colours, solid pixel buffers and PNGs, pixel
// lookup in world coordinates, colour comparison, temporary folders, and a fixture base holding a
// director that draws into a headless GL frame. Area headers add what is specific to their area.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/Color.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "hosts/desktop/DesktopApp.h"
#include "hosts/headless/HeadlessGLView.h"
#include "support/TempDir.h"

namespace kvtest {

constexpr kv::Color4B kRed{255, 0, 0, 255};
constexpr kv::Color4B kGreen{0, 255, 0, 255};
constexpr kv::Color4B kBlue{0, 0, 255, 255};
constexpr kv::Color4B kWhite{255, 255, 255, 255};
constexpr kv::Color4B kBlack{0, 0, 0, 255};
constexpr kv::Color4B kClear{0, 0, 0, 0};

// The usual frame is as wide as the design (640), so a design point is a pixel.
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 1136;

// w x h pixels of one colour, RGBA, rows top-first.
inline std::vector<uint8_t> solidPixels(int w, int h, kv::Color4B c) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = c.r;
    px[i + 1] = c.g;
    px[i + 2] = c.b;
    px[i + 3] = c.a;
  }
  return px;
}

// An RGBA picture saved as a PNG at `path`, its folder made first.
inline void writePng(const std::filesystem::path& path, const std::vector<uint8_t>& rgba, int w,
                     int h) {
  kv::Image image;
  ASSERT_TRUE(image.initWithRGBA(rgba.data(), w, h));
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(image.saveToPng(path.string(), true)) << path;
}

// A solid w x h PNG at `path`.
inline void writeSolidPng(const std::filesystem::path& path, int w, int h, kv::Color4B c) {
  writePng(path, solidPixels(w, h, c), w, h);
}

// World coordinates (origin bottom-left, y up) into an upright image.
inline kv::Color4B pixelAt(const kv::Image& image, int worldX, int worldY) {
  const int row = image.getHeight() - 1 - worldY;
  const uint8_t* p = image.getData() + (size_t(row) * image.getWidth() + worldX) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Every channel, alpha included, within `tolerance`.
inline bool nearRgba(kv::Color4B a, kv::Color4B b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

// Red, green and blue within `tolerance`; alpha is not looked at.
inline bool nearRgb(kv::Color4B a, kv::Color4B b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

inline std::string describeRgb(kv::Color4B c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

inline std::string describe(kv::Color4B c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
         std::to_string(c.a) + ")";
}

// All four channels within the tolerance.
#define EXPECT_COLOR_NEAR(actual, expected, tolerance)               \
  EXPECT_TRUE(::kvtest::nearRgba((actual), (expected), (tolerance))) \
      << "got " << ::kvtest::describe(actual) << ", want " << ::kvtest::describe(expected)

// Red, green and blue within the tolerance, whatever the alpha.
#define EXPECT_RGB_NEAR(actual, expected, tolerance)                \
  EXPECT_TRUE(::kvtest::nearRgb((actual), (expected), (tolerance))) \
      << "got " << ::kvtest::describeRgb(actual) << ", want " << ::kvtest::describeRgb(expected)

// Base of the fixtures with a director on a headless frame: the desktop app object booted
// without a host (it resets the app's process state and tears down in its fixed order).
// Fixtures call openDirector() and, unless the test was skipped, runScene() from SetUp, and
// closeDirector() from TearDown.
class HeadlessTest : public ::testing::Test {
 protected:
  // A fresh director drawing into a width x height headless frame cleared to black; `clock`,
  // when given, replaces the director's own. Skips the test when there is no EGL: callers check
  // IsSkipped() before going on.
  void openDirector(std::unique_ptr<kv::Clock> clock = nullptr, int width = kFrameWidth,
                    int height = kFrameHeight) {
    kvdesk::DesktopApp::Setup setup;
    setup.options.headless = true;
    setup.options.frameWidth = width;
    setup.options.frameHeight = height;
    setup.clock = clock ? std::move(clock) : std::make_unique<kv::VirtualClock>();
    setup.simulatedHost = false;
    app = std::make_unique<kvdesk::DesktopApp>(std::move(setup));
    std::string error;
    if (!app->boot(error)) GTEST_SKIP() << "no headless GL (EGL) on this machine: " << error;
    director = app->director();
    view = static_cast<kv::HeadlessGLView*>(app->view());
    director->setClearColor(kv::Color4F(0, 0, 0, 1));
  }
  // A new scene, running at once; `firstFrame` also runs one frame of the main loop.
  void runScene(bool firstFrame) {
    scene = kv::Scene::create();
    director->runWithScene(scene.get());
    if (firstFrame) director->mainLoop();
  }
  void closeDirector() {
    scene.reset();
    app.reset();
    director = nullptr;
    view = nullptr;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i)
      director->mainLoop();
  }
  kv::Renderer& renderer() { return *director->getRenderer(); }
  // Draws the running scene and reads the frame back.
  kv::Image frame() {
    director->drawScene();
    return renderer().readPixels();
  }

  std::unique_ptr<kvdesk::DesktopApp> app;
  kv::Director* director = nullptr;
  kv::HeadlessGLView* view = nullptr;
  kv::RefPtr<kv::Scene> scene;
};

}  // namespace kvtest
