// Custom draw steps of sprite subclasses: a program with its own float uniform, set per sprite
// after flushing, and a closed outline drawn with lines through the sprite's corners.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <fstream>

#include "RenderTestSupport.h"
#include "engine/render/GLProgram.h"
#include "engine/render/ProgramBuilder.h"
#include "engine/scene/Sprite.h"

namespace kvtest {
namespace {

using kv::Color4B;
using kv::GLProgram;
using kv::RefPtr;
using kv::Sprite;
using kv::Texture2D;

// Adds u_opacity to every colour channel (premultiplied, so scaled by alpha).
constexpr const char* kBrightnessShader = R"(
precision mediump float;
uniform sampler2D u_texture;
uniform float u_opacity;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
  vec4 c = texture2D(u_texture, v_texCoord) * v_color;
  gl_FragColor = vec4(clamp(c.rgb + u_opacity * c.a, 0.0, c.a), c.a);
}
)";

constexpr const char* kConstantShader = R"(
precision mediump float;
void main() { gl_FragColor = vec4(0.0, 1.0, 1.0, 1.0); }
)";

// What an editor item does: its own brightness uniform, a selection outline.
class BrightSprite : public Sprite {
 public:
  static RefPtr<BrightSprite> create(Texture2D* texture, GLProgram* program) {
    RefPtr<BrightSprite> s(new BrightSprite());
    s->initWithTexture(texture);
    s->setShaderProgram(program);
    s->m_location = program->getUniformLocation("u_opacity");
    return s;
  }
  float brightness = 0;
  bool outlined = false;

  void draw(kv::Renderer& renderer, const kv::AffineTransform& nodeToWorld) override {
    renderer.flush();
    getShaderProgram()->setUniformFloat(m_location, brightness);
    drawQuad(renderer, nodeToWorld);
    if (outlined) {
      auto c = worldCorners(nodeToWorld);  // tl, bl, tr, br
      const kv::Vec2 outline[4] = {c[0], c[1], c[3], c[2]};
      renderer.drawLines(outline, 4, true, 2, kv::Color4F(1, 0, 0, 1));
    }
  }

 private:
  int m_location = -1;
};

class CustomDrawTest : public RenderTest {
 protected:
  RefPtr<Texture2D> grey() {
    auto px = solidPixels(40, 40, {100, 100, 100, 255});
    return Texture2D::createWithRGBA(px.data(), 40, 40);
  }
};

TEST_F(CustomDrawTest, EachSpriteDrawsWithItsOwnUniformValue) {
  RefPtr<GLProgram> program = GLProgram::createWithSources(kVertexShader, kBrightnessShader);
  ASSERT_TRUE(program);
  ASSERT_GE(program->getUniformLocation("u_opacity"), 0);
  RefPtr<Texture2D> texture = grey();
  // One program, three sprites in a row: batching must not merge them under one value.
  const float values[] = {0.2f, -0.2f, 0.0f};
  const Color4B expected[] = {{151, 151, 151, 255}, {49, 49, 49, 255}, {100, 100, 100, 255}};
  for (int i = 0; i < 3; ++i) {
    auto s = BrightSprite::create(texture, program);
    s->brightness = values[i];
    s->setPosition(100.0f + i * 100, 100);
    scene->addChild(s);
  }
  kv::Image image = frame();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_COLOR_NEAR(pixelAt(image, 100 + i * 100, 100), expected[i], 1);
  }
}

TEST_F(CustomDrawTest, ConstantProgramFromFilesColoursTheQuad) {
  std::ofstream(tempDir / "c.vsh") << kVertexShader;
  std::ofstream(tempDir / "c.fsh") << kConstantShader;
  RefPtr<GLProgram> program =
      GLProgram::createWithFiles((tempDir / "c.vsh").string(), (tempDir / "c.fsh").string());
  ASSERT_TRUE(program);
  RefPtr<Sprite> s = Sprite::createWithTexture(grey());
  s->setShaderProgram(program);
  s->setPosition(200, 200);
  scene->addChild(s);
  kv::Image image = frame();
  EXPECT_EQ(pixelAt(image, 200, 200), Color4B(0, 255, 255, 255));
  EXPECT_EQ(pixelAt(image, 200, 230), kBlack);
}

TEST_F(CustomDrawTest, BrokenProgramsAreRefusedWithTheCompilerMessage) {
  struct Case {
    const char* name;
    const char* vertex;
    const char* fragment;
    const char* logged;
  };
  const Case cases[] = {
      {"vertex syntax", "void main() { gl_Position = ; }", kConstantShader, "vertex shader"},
      {"fragment syntax", kVertexShader, "void main() { nonsense }", "fragment shader"},
      {"varying mismatch", kVertexShader,
       "precision mediump float; varying vec3 v_color; void main() { gl_FragColor = "
       "vec4(v_color, 1.0); }",
       "link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kv::LogCapture capture;
    EXPECT_FALSE(GLProgram::createWithSources(c.vertex, c.fragment));
    EXPECT_TRUE(capture.contains(c.logged));
  }
  kv::LogCapture capture;
  EXPECT_FALSE(GLProgram::createWithFiles((tempDir / "none.vsh").string(), "none.fsh"));
  EXPECT_TRUE(capture.contains("none.vsh"));
}

// The builder that GLProgram, the window view and the benchmarks share: the locations it is given
// hold after linking, and a failure names the owner that asked.
TEST_F(CustomDrawTest, ProgramBuilderBindsTheGivenLocationsAndNamesItsOwner) {
  const GLuint program = kv::buildGLProgram("Present", kVertexShader, kBrightnessShader,
                                            {{5, "a_position"}, {6, "a_texCoord"}, {7, "a_color"}});
  ASSERT_NE(program, 0u);
  EXPECT_EQ(glGetAttribLocation(program, "a_position"), 5);
  EXPECT_EQ(glGetAttribLocation(program, "a_texCoord"), 6);
  EXPECT_EQ(glGetAttribLocation(program, "a_color"), 7);
  glDeleteProgram(program);
  kv::LogCapture capture;
  EXPECT_EQ(kv::buildGLProgram("Present", "void main() { nonsense }", kConstantShader, {}), 0u);
  EXPECT_TRUE(capture.contains("Present: vertex shader does not compile: "));
}

TEST_F(CustomDrawTest, OutlineIsTwoPixelsOfRedRoundTheSprite) {
  RefPtr<GLProgram> program = GLProgram::createWithSources(kVertexShader, kBrightnessShader);
  auto s = BrightSprite::create(grey(), program);
  s->setAnchorPoint(kv::Vec2(0, 0));
  s->setPosition(100, 100);  // covers (100, 100)..(140, 140)
  s->outlined = true;
  scene->addChild(s);
  kv::Image image = frame();
  const Color4B grey{100, 100, 100, 255};
  // Each edge is centred on the sprite's border: one pixel outside, one inside.
  EXPECT_EQ(pixelAt(image, 98, 120), kBlack);
  EXPECT_EQ(pixelAt(image, 99, 120), kRed);
  EXPECT_EQ(pixelAt(image, 100, 120), kRed);
  EXPECT_EQ(pixelAt(image, 101, 120), grey);
  EXPECT_EQ(pixelAt(image, 120, 140), kRed);
  EXPECT_EQ(pixelAt(image, 120, 141), kBlack);
  EXPECT_EQ(pixelAt(image, 140, 120), kRed);
  EXPECT_EQ(pixelAt(image, 139, 120), kRed);
  EXPECT_EQ(pixelAt(image, 120, 99), kRed);
  // Squared ends fill the corners of the closed outline.
  EXPECT_EQ(pixelAt(image, 99, 99), kRed);
  EXPECT_EQ(pixelAt(image, 140, 140), kRed);
  EXPECT_EQ(pixelAt(image, 99, 140), kRed);
  EXPECT_EQ(pixelAt(image, 120, 120), grey);
}

TEST_F(CustomDrawTest, OutlineTurnsWithTheSpriteAndKeepsItsPixelWidth) {
  RefPtr<GLProgram> program = GLProgram::createWithSources(kVertexShader, kBrightnessShader);
  auto s = BrightSprite::create(grey(), program);
  s->setPosition(300, 300);
  s->setRotation(45);
  s->setScale(3);  // the line stays 2 pixels wide, whatever the item's scale
  s->outlined = true;
  scene->addChild(s);
  kv::Image image = frame();
  const float halfDiagonal = 60 * std::sqrt(2.0f);  // 120 x 120 turned by 45 degrees
  const int top = int(300 + halfDiagonal);
  EXPECT_EQ(pixelAt(image, 300, top - 1), kRed);
  EXPECT_EQ(pixelAt(image, 300, top - 4), Color4B(100, 100, 100, 255));
  EXPECT_EQ(pixelAt(image, 300, top + 3), kBlack);
  EXPECT_EQ(pixelAt(image, 300 - 59, 300), Color4B(100, 100, 100, 255));
}

TEST_F(CustomDrawTest, OpenPolylineHasNoClosingSegment) {
  struct Line : Sprite {
    void draw(kv::Renderer& r, const kv::AffineTransform&) override {
      const kv::Vec2 pts[3] = {{10, 10}, {10, 50}, {50, 50}};
      r.drawLines(pts, 3, false, 4, kv::Color4F(0, 1, 0, 0.5f));
    }
  };
  RefPtr<Sprite> line(new Line());
  scene->addChild(line);
  kv::Image image = frame();
  EXPECT_COLOR_NEAR(pixelAt(image, 10, 30), Color4B(0, 128, 0, 255), 1);  // half green on black
  EXPECT_COLOR_NEAR(pixelAt(image, 30, 50), Color4B(0, 128, 0, 255), 1);
  EXPECT_EQ(pixelAt(image, 30, 30), kBlack);  // the diagonal that would close it
}

}  // namespace
}  // namespace kvtest
