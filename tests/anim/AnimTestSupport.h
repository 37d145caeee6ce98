// Shared pieces of the animation tests: a director with a virtual clock on a headless 640 x 1136
// frame (one design point per pixel) and text files for animations; the temporary folder,
// pictures and pixel lookup come from the shared headless support.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "engine/base/Clock.h"
#include "engine/render/TextureCache.h"
#include "support/HeadlessTestSupport.h"

namespace animtest {

using kvtest::pixelAt;
using kvtest::TempDir;
using kvtest::writeSolidPng;

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A director on a headless frame with the virtual clock; skips when there is no EGL.
class AnimTest : public kvtest::HeadlessTest {
 protected:
  void SetUp() override {
    openDirector(std::make_unique<kv::VirtualClock>());
    if (IsSkipped()) return;
    runScene(false);
  }
  void TearDown() override {
    scene.reset();
    kv::TextureCache::getInstance()->removeAllTextures();
    closeDirector();
  }
};

}  // namespace animtest
