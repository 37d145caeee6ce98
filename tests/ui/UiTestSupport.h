// Shared pieces of the UI tests: a director on a headless 640 x 1136 frame (one design point
// per pixel) with a virtual clock, a UI layer in the running scene, fingers sent through the
// director in frame pixels, solid test textures and a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/Color.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UILayer.h"

namespace kvtest {

constexpr int kFrameW = 640;
constexpr int kFrameH = 1136;

inline std::vector<uint8_t> solid(int w, int h, kv::Color4B c) {
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return {};
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = c.r;
    px[i + 1] = c.g;
    px[i + 2] = c.b;
    px[i + 3] = c.a;
  }
  return px;
}

inline kv::RefPtr<kv::Texture2D> solidTexture(int w, int h, kv::Color4B c) {
  std::vector<uint8_t> px = solid(w, h, c);
  if (px.empty()) return nullptr;
  return kv::Texture2D::createWithRGBA(px.data(), w, h);
}

// World coordinates (origin bottom-left) into an upright frame image.
inline kv::Color4B pixelAt(const kv::Image& image, int x, int y) {
  const uint8_t* p =
      image.getData() + (size_t(image.getHeight() - 1 - y) * image.getWidth() + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

inline bool colorNear(kv::Color4B a, kv::Color4B b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

inline std::string describe(kv::Color4B c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::Director::destroyInstance();
    director = kv::Director::getInstance();
    director->setClock(std::make_unique<kv::VirtualClock>());
    auto view = kv::HeadlessGLView::create(kFrameW, kFrameH);
    if (!view) GTEST_SKIP() << "no headless GL (EGL) on this machine";
    director->setOpenGLView(std::move(view));
    scene = kv::Scene::create();
    director->runWithScene(scene.get());
    director->mainLoop();
    ui = kv::UILayer::create();
    scene->addChild(ui.get());
    tempDir = std::filesystem::temp_directory_path() /
              ("kv_ui_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(tempDir);
  }
  void TearDown() override {
    ui.reset();
    scene.reset();
    kv::Director::destroyInstance();
    std::error_code ec;
    if (!tempDir.empty()) std::filesystem::remove_all(tempDir, ec);
  }

  // ---- fingers, in world points (converted to frame pixels, origin top-left)
  void down(float x, float y, int id = 0) { director->handleTouchDown(id, x, kFrameH - y); }
  void move(float x, float y, int id = 0) {
    director->handleTouchesMove({id}, {kv::Vec2(x, kFrameH - y)});
  }
  void up(float x, float y, int id = 0) { director->handleTouchUp(id, x, kFrameH - y); }
  void tap(float x, float y, int id = 0) {
    down(x, y, id);
    up(x, y, id);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      director->mainLoop();
  }
  kv::Image frame() {
    director->drawScene();
    return director->getRenderer()->readPixels();
  }
  // A PNG in the temporary folder.
  std::string writePng(const std::string& name, int w, int h, kv::Color4B c) {
    std::vector<uint8_t> px = solid(w, h, c);
    kv::Image image;
    image.initWithRGBA(px.data(), w, h);
    const std::string path = (tempDir / name).string();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    image.saveToPng(path, true);
    return path;
  }

  kv::Director* director = nullptr;
  kv::RefPtr<kv::Scene> scene;
  kv::RefPtr<kv::UILayer> ui;
  std::filesystem::path tempDir;
};

}  // namespace kvtest
