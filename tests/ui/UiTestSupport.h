// Shared pieces of the UI tests: a director on a headless 640 x 1136 frame (one design point
// per pixel) with a virtual clock, a UI layer in the running scene, fingers sent through the
// director in frame pixels, solid test textures and PNGs in a temporary folder; pixel lookup
// and colour comparison come from the shared headless support.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/Color.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/UILayer.h"
#include "support/Fingers.h"
#include "support/HeadlessTestSupport.h"

namespace kvtest {

// Test textures larger than this on a side are refused rather than made.
constexpr int kMaxTestTextureSide = 4096;
// How far a UI colour may stray, per channel, in the default comparison.
constexpr int kUiColorTolerance = 3;

inline kv::RefPtr<kv::Texture2D> solidTexture(int w, int h, kv::Color4B c) {
  if (w <= 0 || h <= 0 || w > kMaxTestTextureSide || h > kMaxTestTextureSide) return nullptr;
  std::vector<uint8_t> px = solidPixels(w, h, c);
  return kv::Texture2D::createWithRGBA(px.data(), w, h);
}

// Red, green and blue only: what the UI draws is compared whatever the frame's alpha.
inline bool colorNear(kv::Color4B a, kv::Color4B b, int tolerance = kUiColorTolerance) {
  return nearRgb(a, b, tolerance);
}

class UiTest : public HeadlessTest {
 protected:
  void SetUp() override {
    openDirector(std::make_unique<kv::VirtualClock>());
    if (IsSkipped()) return;
    runScene(true);
    ui = kv::UILayer::create();
    scene->addChild(ui.get());
    tempDir = makeTestFolder("ui");
  }
  void TearDown() override {
    ui.reset();
    closeDirector();
    std::error_code ec;
    if (!tempDir.empty()) std::filesystem::remove_all(tempDir, ec);
  }

  // ---- fingers, in world points (converted to frame pixels, origin top-left)
  void down(float x, float y, int id = 0) { fingers.down(id, {x, y}); }
  void move(float x, float y, int id = 0) { fingers.move(id, {x, y}); }
  void up(float x, float y, int id = 0) { fingers.up(id, {x, y}); }
  void tap(float x, float y, int id = 0) { fingers.tap({x, y}, id); }
  // A solid PNG in the temporary folder.
  std::string writePng(const std::string& name, int w, int h, kv::Color4B c) {
    const std::string path = (tempDir / name).string();
    writeSolidPng(path, w, h, c);
    return path;
  }

  Fingers fingers;
  std::filesystem::path tempDir;
  kv::RefPtr<kv::UILayer> ui;
};

}  // namespace kvtest
