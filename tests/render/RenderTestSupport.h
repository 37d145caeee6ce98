// Shared pieces of the render tests: a director on a headless GL frame with one design point
// per pixel and a temporary folder, and a four-colour test picture; colours, pixel lookup and
// comparison come from the shared headless support.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Log.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "support/HeadlessTestSupport.h"

namespace kvtest {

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

// A vertex shader the engine can drive: the position through u_mvp, colour and texture
// coordinate passed on.
constexpr const char* kVertexShader = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_mvp;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
  gl_Position = u_mvp * a_position;
  v_color = a_color;
  v_texCoord = a_texCoord;
}
)";

// A director that draws into a headless frame; skips the test when there is no EGL.
class RenderTest : public HeadlessTest {
 protected:
  void SetUp() override {
    openDirector();
    if (IsSkipped()) return;
    runScene(true);
    tempDir = makeTestFolder("render");
  }
  void TearDown() override {
    closeDirector();
    std::error_code ec;
    if (!tempDir.empty()) std::filesystem::remove_all(tempDir, ec);
  }

  std::filesystem::path tempDir;
};

}  // namespace kvtest
