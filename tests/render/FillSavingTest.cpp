// Fill saving: quads wholly hidden under opaque ones are left out, a flat colour under
// everything becomes the clear, sprites draw only around their visible texels. Every scene is
// drawn with the renderer's fill saving off and on: the frames must be the same to the byte,
// and the pixel count must show what was saved.
#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestSupport.h"
#include "engine/render/GLProgram.h"
#include "engine/scene/Sprite.h"

namespace kvtest {
namespace {

using kv::Color4B;
using kv::RefPtr;
using kv::Sprite;
using kv::Texture2D;

constexpr double kScreen = double(kFrameWidth) * kFrameHeight;

// A rectangle of one colour (no texture) over the node's content size.
class ColorQuad : public kv::Node {
 public:
  static RefPtr<ColorQuad> create(kv::Rect rect, Color4B color) {
    RefPtr<ColorQuad> q(new ColorQuad());
    q->setAnchorPoint(kv::Vec2(0, 0));
    q->setPosition(rect.origin);
    q->setContentSize(rect.size);
    q->m_color = color;
    return q;
  }
  void draw(kv::Renderer& renderer, const kv::AffineTransform& m) override {
    const kv::Size s = getContentSize();
    const kv::Vec2 tl = m.apply(kv::Vec2(0, s.height)), bl = m.apply(kv::Vec2(0, 0));
    const kv::Vec2 tr = m.apply(kv::Vec2(s.width, s.height)), br = m.apply(kv::Vec2(s.width, 0));
    const kv::QuadVertex quad[4] = {{tl.x, tl.y, m_color, 0, 0},
                                    {bl.x, bl.y, m_color, 0, 1},
                                    {tr.x, tr.y, m_color, 1, 0},
                                    {br.x, br.y, m_color, 1, 1}};
    renderer.drawQuad(quad, nullptr, nullptr, kv::BlendFunc::PREMULTIPLIED);
  }

 private:
  Color4B m_color;
};

// Draws its children clipped to a rectangle of the world.
class ClipNode : public kv::Node {
 public:
  static RefPtr<ClipNode> create(kv::Rect clip) {
    RefPtr<ClipNode> n(new ClipNode());
    n->m_clip = clip;
    return n;
  }
  void visit(kv::Renderer& renderer, const kv::AffineTransform& parentToWorld) override {
    const kv::Rect& c = m_clip;
    const kv::Vec2 corners[4] = {
        {c.minX(), c.minY()}, {c.maxX(), c.minY()}, {c.minX(), c.maxY()}, {c.maxX(), c.maxY()}};
    renderer.pushClip(corners);
    Node::visit(renderer, parentToWorld);
    renderer.popClip();
  }

 private:
  kv::Rect m_clip;
};

// Straight RGBA, rows top-first: a colour gradient (every pixel differs, so a cut in the wrong
// place shows) whose alpha is `alpha` inside `inner` and 0 outside it.
std::vector<uint8_t> gradientPixels(int w, int h, kv::Rect inner, uint8_t alpha) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      const bool in =
          x >= inner.minX() && x < inner.maxX() && y >= inner.minY() && y < inner.maxY();
      p[0] = uint8_t(x * 255 / w);
      p[1] = uint8_t(y * 255 / h);
      p[2] = uint8_t((x + y) * 7);
      p[3] = in ? alpha : 0;
    }
  }
  return px;
}

RefPtr<Texture2D> gradientTexture(int w, int h, kv::Rect inner, uint8_t alpha = 255) {
  const std::vector<uint8_t> px = gradientPixels(w, h, inner, alpha);
  return Texture2D::createWithRGBA(px.data(), w, h);
}

RefPtr<Texture2D> opaqueTexture(int w, int h) {
  return gradientTexture(w, h, kv::Rect(0, 0, float(w), float(h)));
}

class FillSavingTest : public RenderTest {
 protected:
  struct Drawn {
    kv::Image image;
    double filled = 0;
    int skipped = 0;
  };
  Drawn draw(bool saving) {
    renderer().setFillSaving(saving);
    Drawn d;
    d.image = frame();
    d.filled = renderer().getPixelsFilled();
    d.skipped = renderer().getSkippedQuadCount();
    renderer().setFillSaving(true);
    return d;
  }
  // Both ways, the same frame to the byte; gives the one drawn with fill saving.
  Drawn drawBothWays() {
    const Drawn plain = draw(false);
    const Drawn saving = draw(true);
    EXPECT_EQ(plain.skipped, 0);
    EXPECT_EQ(plain.image.getDataSize(), saving.image.getDataSize());
    const size_t bytes = std::min(plain.image.getDataSize(), saving.image.getDataSize());
    size_t at = 0;
    while (at < bytes && plain.image.getData()[at] == saving.image.getData()[at])
      ++at;
    if (at < bytes) {
      const int pixel = int(at / 4), w = plain.image.getWidth();
      const int x = pixel % w, y = plain.image.getHeight() - 1 - pixel / w;
      ADD_FAILURE() << "fill saving changed the frame, first at world (" << x << ", " << y
                    << "): " << describe(pixelAt(plain.image, x, y)) << " became "
                    << describe(pixelAt(saving.image, x, y));
    }
    EXPECT_LE(saving.filled, plain.filled + 0.5);
    return saving;
  }
  RefPtr<Sprite> addSprite(kv::Node* parent, Texture2D* texture, kv::Vec2 centre) {
    RefPtr<Sprite> s = Sprite::createWithTexture(texture);
    s->setPosition(centre);
    parent->addChild(s.get());
    return s;
  }
};

TEST_F(FillSavingTest, LeavesOutOnlyWhatOpaqueQuadsAboveWhollyHide) {
  RefPtr<Texture2D> lower = gradientTexture(100, 100, kv::Rect(10, 10, 80, 80), 200);
  RefPtr<Texture2D> opaque = opaqueTexture(120, 120);
  RefPtr<Texture2D> oneHole = [] {
    std::vector<uint8_t> px = gradientPixels(120, 120, kv::Rect(0, 0, 120, 120), 255);
    px[(60 * 120 + 60) * 4 + 3] = 254;  // the middle pixel not quite opaque
    return Texture2D::createWithRGBA(px.data(), 120, 120);
  }();
  RefPtr<kv::GLProgram> ownProgram = kv::GLProgram::createWithSources(kVertexShader, R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() { gl_FragColor = texture2D(u_texture, v_texCoord) * v_color * 0.5; })");
  ASSERT_TRUE(ownProgram);
  struct Case {
    const char* name;
    Texture2D* texture;
    kv::Vec2 offset{};  // of the upper sprite from the lower one's centre
    float rotation = 0;
    uint8_t opacity = 255;
    kv::Color3B color{255, 255, 255};
    kv::BlendFunc blend = kv::BlendFunc::PREMULTIPLIED;
    kv::GLProgram* program = nullptr;
    bool clippedToLeftHalf = false;
    bool hidden = false;
  };
  const Case cases[] = {
      {.name = "wholly covered", .texture = opaque.get(), .hidden = true},
      {.name = "covered, the cover tinted",
       .texture = opaque.get(),
       .offset = {5, -5},
       .color = {90, 200, 30},
       .hidden = true},
      {.name = "covered by a quad drawn with blending off",
       .texture = lower.get(),
       .blend = kv::BlendFunc::DISABLE,
       .hidden = true},
      {.name = "partly covered", .texture = opaque.get(), .offset = {30, 0}},
      {.name = "covered by a turned quad", .texture = opaque.get(), .rotation = 3},
      {.name = "covered by a half-transparent quad", .texture = opaque.get(), .opacity = 254},
      {.name = "covered by a picture with one pixel not opaque", .texture = oneHole.get()},
      {.name = "covered by a quad adding its colour",
       .texture = opaque.get(),
       .blend = kv::BlendFunc{1, 1}},
      {.name = "covered by a program of its own",
       .texture = opaque.get(),
       .program = ownProgram.get()},
      {.name = "covered by a quad clipped to its left half",
       .texture = opaque.get(),
       .clippedToLeftHalf = true},
  };
  const kv::Vec2 centre(300, 500);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scene->removeAllChildren();
    addSprite(scene.get(), lower.get(), centre);
    kv::Node* parent = scene.get();
    RefPtr<ClipNode> clip = ClipNode::create(kv::Rect(0, 0, centre.x, kFrameHeight));
    if (c.clippedToLeftHalf) {
      scene->addChild(clip.get());
      parent = clip.get();
    }
    RefPtr<Sprite> upper = addSprite(parent, c.texture, centre + c.offset);
    upper->setRotation(c.rotation);
    upper->setOpacity(c.opacity);
    upper->setColor(c.color);
    upper->setBlendFunc(c.blend);
    upper->setShaderProgram(c.program);
    const Drawn d = drawBothWays();
    EXPECT_EQ(d.skipped, c.hidden ? 1 : 0);
  }
}

TEST_F(FillSavingTest, AFlatColourUnderEverythingBecomesTheClearAndHiddenPartsAreCut) {
  // A full-screen background, most of it under two opaque bands: grey below, a picture above;
  // the strip between them shows the background. Opaque quads cover the whole screen, so the
  // clear may take the grey. A turned sticker with transparent margins over the grey.
  RefPtr<Texture2D> background = opaqueTexture(64, 64);
  RefPtr<Sprite> bg = addSprite(scene.get(), background.get(), {320, 568});
  bg->setScaleX(kFrameWidth / 64.0f);
  bg->setScaleY(kFrameHeight / 64.0f);
  const Color4B grey{128, 130, 132, 255};
  scene->addChild(ColorQuad::create(kv::Rect(0, 0, kFrameWidth, 600), grey).get());
  RefPtr<Texture2D> top = opaqueTexture(64, 32);
  RefPtr<Sprite> band = addSprite(scene.get(), top.get(), {320, 650 + 486 / 2.0f});
  band->setScaleX(kFrameWidth / 64.0f);
  band->setScaleY(486 / 32.0f);
  RefPtr<Texture2D> stickerPicture = gradientTexture(64, 64, kv::Rect(20, 12, 24, 30), 180);
  RefPtr<Sprite> sticker = addSprite(scene.get(), stickerPicture.get(), {300, 300});
  sticker->setScale(3.3f);
  sticker->setRotation(27);

  const Drawn plain = draw(false);
  const Drawn saving = drawBothWays();
  // Left out: the background's part under the bands (drawn only in the strip between them)
  // and the grey band (the clear's colour now). What is left: the clear, the strip, the upper
  // band and the sticker within the upright box of its visible part (one texel around it),
  // turned.
  const double strip = 50.0 * kFrameWidth, upper = 486.0 * kFrameWidth;
  const double w = 26 * 3.3, h = 32 * 3.3, turn = 27 * M_PI / 180;
  const double boxW = w * std::cos(turn) + h * std::sin(turn);
  const double boxH = w * std::sin(turn) + h * std::cos(turn);
  EXPECT_EQ(saving.skipped, 1);
  EXPECT_GT(saving.filled, kScreen + strip + upper + w * h);
  EXPECT_LT(saving.filled, kScreen + strip + upper + (boxW + 2) * (boxH + 2));
  EXPECT_NEAR(plain.filled, 2 * kScreen + 600.0 * kFrameWidth + upper + 64 * 64 * 3.3 * 3.3,
              2 * kFrameWidth);
  EXPECT_COLOR_NEAR(pixelAt(saving.image, 600, 20), grey, 0);
}

TEST_F(FillSavingTest, WithoutAFullCoverTheClearKeepsItsColour) {
  // Nothing opaque covers the whole frame: the clear stays black, and only a quad of the
  // clear's own colour with nothing drawn below it is left out.
  RefPtr<Texture2D> picture = opaqueTexture(50, 50);
  addSprite(scene.get(), picture.get(), {100, 100});
  scene->addChild(ColorQuad::create(kv::Rect(60, 60, 200, 200), kBlack).get());  // hides it
  scene->addChild(ColorQuad::create(kv::Rect(300, 600, 100, 100), kWhite).get());
  scene->addChild(ColorQuad::create(kv::Rect(350, 650, 100, 100), kBlack).get());  // over white
  const Drawn d = drawBothWays();
  EXPECT_EQ(d.skipped, 2);  // the picture and the black quad over nothing
  EXPECT_NEAR(d.filled, kScreen + 100.0 * 100 + 100.0 * 100, 1.0);
  EXPECT_COLOR_NEAR(pixelAt(d.image, 600, 1000), kBlack, 0);
}

TEST_F(FillSavingTest, SpritesDrawAroundTheirVisibleTexelsAndKeepTheirSize) {
  RefPtr<Texture2D> margins = gradientTexture(80, 60, kv::Rect(30, 10, 20, 25), 255);
  RefPtr<Sprite> sprite = addSprite(scene.get(), margins.get(), {200, 300});
  sprite->setScale(2);
  const Drawn d = drawBothWays();
  // One texel around the visible ones: 22 x 27 texels at two pixels each.
  EXPECT_NEAR(d.filled, kScreen + 22.0 * 27.0 * 4, 1.0);
  EXPECT_EQ(sprite->getContentSize(), kv::Size(80, 60));
  EXPECT_EQ(sprite->getBoundingBox(), kv::Rect(120, 240, 160, 120));

  const std::vector<uint8_t> none = solidPixels(16, 16, kClear);
  sprite->setTexture(Texture2D::createWithRGBA(none.data(), 16, 16).get());
  EXPECT_NEAR(drawBothWays().filled, kScreen, 0.5);  // nothing to draw
}

TEST_F(FillSavingTest, UniformsSetThroughTheRendererKeepTheirPlaceAmongTheQuads) {
  // Two sprites of one program, each drawn with its own value: the quads are held until the
  // frame ends, and each must still see the value set just before it.
  RefPtr<kv::GLProgram> tinted = kv::GLProgram::createWithSources(kVertexShader, R"(
precision mediump float;
uniform float u_green;
varying vec4 v_color;
void main() { gl_FragColor = vec4(0.0, u_green, 0.0, 1.0); })");
  ASSERT_TRUE(tinted);
  struct Tinted : Sprite {
    int location = -1;
    float green = 0;
    void draw(kv::Renderer& renderer, const kv::AffineTransform& m) override {
      renderer.setUniformFloat(getShaderProgram(), location, green);
      drawQuad(renderer, m);
    }
  };
  RefPtr<Texture2D> picture = opaqueTexture(40, 40);
  for (float green : {1.0f, 0.6f}) {
    RefPtr<Tinted> s(new Tinted());
    s->initWithTexture(picture.get());
    s->setShaderProgram(tinted.get());
    s->location = tinted->getUniformLocation("u_green");
    s->green = green;
    s->setPosition(kv::Vec2(green * 200, 100));
    scene->addChild(s.get());
  }
  const Drawn d = drawBothWays();
  EXPECT_COLOR_NEAR(pixelAt(d.image, 200, 100), (Color4B{0, 255, 0, 255}), 1);
  EXPECT_COLOR_NEAR(pixelAt(d.image, 100, 100), (Color4B{0, 153, 0, 255}), 1);
}

TEST_F(FillSavingTest, TexturesMeasureTheirAlphaAtUpload) {
  auto withAlpha = [](int w, int h, auto alphaAt) {
    std::vector<uint8_t> px = gradientPixels(w, h, kv::Rect(0, 0, float(w), float(h)), 255);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        px[(size_t(y) * w + x) * 4 + 3] = alphaAt(x, y);
    return Texture2D::createWithRGBA(px.data(), w, h);
  };
  const std::vector<uint8_t> red = solidPixels(8, 6, kRed);
  const struct {
    const char* name;
    RefPtr<Texture2D> texture;
    kv::Rect opaque, visible;
    bool flat;
  } cases[] = {
      {"opaque", opaqueTexture(8, 6), {0, 0, 8, 6}, {0, 0, 8, 6}, false},
      {"one flat colour",
       Texture2D::createWithRGBA(red.data(), 8, 6),
       {0, 0, 8, 6},
       {0, 0, 8, 6},
       true},
      {"transparent margins",
       gradientTexture(8, 6, kv::Rect(2, 3, 4, 2), 90),
       {},
       {2, 3, 4, 2},
       false},
      {"a soft shadow on top",
       withAlpha(8, 6, [](int, int y) { return y < 2 ? 40 : 255; }),
       {0, 2, 8, 4},
       {0, 0, 8, 6},
       false},
      {"transparent columns on the left",
       withAlpha(8, 6, [](int x, int) { return x < 3 ? 0 : 255; }),
       {3, 0, 5, 6},
       {3, 0, 5, 6},
       false},
      {"wholly transparent", withAlpha(8, 6, [](int, int) { return 0; }), {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.texture);
    EXPECT_EQ(c.texture->getOpaqueBounds(), c.opaque);
    EXPECT_EQ(c.texture->getVisibleBounds(), c.visible);
    Color4B colour;
    EXPECT_EQ(c.texture->isFlatColor(&colour), c.flat);
    if (c.flat) {
      EXPECT_EQ(colour, kRed);
    }
  }
  // New pixels are measured again.
  RefPtr<Texture2D> texture = opaqueTexture(8, 6);
  const std::vector<uint8_t> clear = solidPixels(8, 6, kClear);
  texture->updateRGBA(clear.data());
  EXPECT_EQ(texture->getVisibleBounds(), kv::Rect());
  EXPECT_FALSE(texture->isOpaque());
}

}  // namespace
}  // namespace kvtest
