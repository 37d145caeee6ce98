// Losing the GL context: after the view makes a new one and the director reloads, every
// texture (from a file or from pixels) and every program draws exactly as before.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/render/GLProgram.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"

namespace kvtest {
namespace {

using kv::RefPtr;
using kv::Sprite;

constexpr const char* kVertexShader = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_mvp;
varying vec2 v_texCoord;
void main() { gl_Position = u_mvp * a_position; v_texCoord = a_texCoord; }
)";
constexpr const char* kSwapShader = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_texCoord;
void main() { gl_FragColor = texture2D(u_texture, v_texCoord).bgra; }
)";

class ContextReloadTest : public RenderTest {};

TEST_F(ContextReloadTest, EverythingDrawsTheSameAfterReload) {
  auto quadrants = quadrantPixels(40, 40);
  kv::Image file;
  ASSERT_TRUE(file.initWithRGBA(quadrants.data(), 40, 40));
  const auto path = (tempDir / "quadrants.png").string();
  ASSERT_TRUE(file.saveToPng(path, true));

  RefPtr<Sprite> fromFile = Sprite::create(path);
  ASSERT_TRUE(fromFile);
  fromFile->setPosition(100, 100);
  auto halfGreen = solidPixels(40, 40, {0, 255, 0, 128});
  RefPtr<Sprite> fromPixels =
      Sprite::createWithTexture(kv::Texture2D::createWithRGBA(halfGreen.data(), 40, 40));
  fromPixels->setPosition(110, 110);
  RefPtr<Sprite> swapped = Sprite::createWithTexture(fromFile->getTexture());
  swapped->setShaderProgram(kv::GLProgram::createWithSources(kVertexShader, kSwapShader));
  swapped->setPosition(200, 100);
  // A texture whose pixels changed after it was made comes back with the new pixels.
  auto bluePixels = solidPixels(40, 40, kBlue);
  RefPtr<Sprite> updated =
      Sprite::createWithTexture(kv::Texture2D::createWithRGBA(halfGreen.data(), 40, 40));
  updated->getTexture()->updateRGBA(bluePixels.data());
  updated->setPosition(300, 100);
  for (auto& s : {fromFile, fromPixels, swapped, updated})
    scene->addChild(s);

  kv::Image before = frame();
  EXPECT_EQ(pixelAt(before, 300, 100), kBlue);
  ASSERT_TRUE(view->recreateContext());
  director->reloadGLObjects();
  kv::Image after = frame();
  ASSERT_EQ(after.getDataSize(), before.getDataSize());
  EXPECT_TRUE(
      std::equal(before.getData(), before.getData() + before.getDataSize(), after.getData()));
  EXPECT_EQ(pixelAt(after, 85, 115), kRed);
  EXPECT_EQ(pixelAt(after, 190, 110), kBlue);  // red through the swapping program
}

TEST_F(ContextReloadTest, ANewDirectorViewRebuildsTexturesLeftFromTheOldOne) {
  auto pixels = solidPixels(16, 16, kGreen);
  RefPtr<kv::Texture2D> texture = kv::Texture2D::createWithRGBA(pixels.data(), 16, 16);
  // A view and renderer of their own, as after the app's surface was recreated.
  director->setOpenGLView(kv::HeadlessGLView::create(kFrameWidth, kFrameHeight));
  ASSERT_TRUE(director->getRenderer());
  RefPtr<Sprite> s = Sprite::createWithTexture(texture);
  s->setPosition(50, 50);
  scene->addChild(s);
  EXPECT_EQ(pixelAt(frame(), 50, 50), kGreen);
}

// The frame of a display without pbuffers: an off-screen framebuffer that the view binds itself.
TEST_F(ContextReloadTest, FramebufferFrameDrawsAndSurvivesReload) {
  auto own = kv::HeadlessGLView::createWithFramebuffer(kFrameWidth, kFrameHeight);
  ASSERT_TRUE(own);
  EXPECT_FALSE(own->usesPbuffer());
  kv::HeadlessGLView* fbView = own.get();
  director->setOpenGLView(std::move(own));
  auto quadrants = quadrantPixels(40, 40);
  RefPtr<Sprite> s =
      Sprite::createWithTexture(kv::Texture2D::createWithRGBA(quadrants.data(), 40, 40));
  s->setPosition(100, 100);
  scene->addChild(s);
  EXPECT_EQ(pixelAt(frame(), 90, 110), kRed);
  ASSERT_TRUE(fbView->recreateContext());
  director->reloadGLObjects();
  kv::Image after = frame();
  EXPECT_EQ(pixelAt(after, 90, 110), kRed);
  EXPECT_EQ(pixelAt(after, 110, 90), kWhite);
}

}  // namespace
}  // namespace kvtest
