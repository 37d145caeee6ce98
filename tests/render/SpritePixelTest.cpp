// Sprites drawn through the director into a headless frame, checked pixel by pixel.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/scene/Sprite.h"

namespace kvtest {
namespace {

using kv::Color4B;
using kv::RefPtr;
using kv::Sprite;
using kv::Texture2D;

constexpr int kSide = 40;  // test sprites are 40 x 40, centred on their position

// The four colours are what the frame shows after the transform, not where they sit in the
// texture. With no transform they match the corners quadrantPixels() gives, so each row tells by
// its colours which turn or mirror took place.
struct CornerCase {
  const char* name;
  float rotation;
  float scaleX, scaleY;
  int reach;  // half the drawn side, in points
  Color4B topLeft, topRight, bottomLeft, bottomRight;
};

class SpritePixelTest : public RenderTest {};

// A positive rotation is clockwise: at 90 the texture's bottom-left blue moves to the top left and
// its top-left red to the top right. A negative scale mirrors about the centre, as the default
// anchor is the middle of the sprite.
TEST_F(SpritePixelTest, QuadrantsLandWhereTransformPutsThem) {
  const CornerCase cases[] = {
      {"plain", 0, 1, 1, 20, kRed, kGreen, kBlue, kWhite},
      {"turned 90 clockwise", 90, 1, 1, 20, kBlue, kRed, kWhite, kGreen},
      {"mirrored", 0, -1, 1, 20, kGreen, kRed, kWhite, kBlue},
      {"upside down", 0, 1, -1, 20, kBlue, kWhite, kRed, kGreen},
      {"doubled", 0, 2, 2, 40, kRed, kGreen, kBlue, kWhite},
  };
  auto pixels = quadrantPixels(kSide, kSide);
  RefPtr<Texture2D> texture = Texture2D::createWithRGBA(pixels.data(), kSide, kSide);
  ASSERT_TRUE(texture);
  for (const CornerCase& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<Sprite> sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(100, 200);
    sprite->setRotation(c.rotation);
    sprite->setScaleX(c.scaleX);
    sprite->setScaleY(c.scaleY);
    scene->addChild(sprite);
    kv::Image image = frame();
    // For reach 20 this is 10, so the samples are (90, 210), (110, 210), (90, 190) and (110, 190),
    // far from the seams between colours. Y grows upwards here, which is why the top corners add
    // to 200.
    const int in = c.reach / 2;  // the middle of each quadrant
    EXPECT_COLOR_NEAR(pixelAt(image, 100 - in, 200 + in), c.topLeft, 0);
    EXPECT_COLOR_NEAR(pixelAt(image, 100 + in, 200 + in), c.topRight, 0);
    EXPECT_COLOR_NEAR(pixelAt(image, 100 - in, 200 - in), c.bottomLeft, 0);
    EXPECT_COLOR_NEAR(pixelAt(image, 100 + in, 200 - in), c.bottomRight, 0);
    // Exactly the drawn rectangle is covered: one pixel inside yes, one outside the clear colour.
    EXPECT_NE(pixelAt(image, 100 - c.reach, 200), kBlack);
    EXPECT_EQ(pixelAt(image, 100 - c.reach - 1, 200), kBlack);
    // The covered span is half-open: for reach 20 it is columns 80 to 119, so 119 is drawn and 120
    // is not. None of the four colours is black, so any other colour proves coverage.
    EXPECT_NE(pixelAt(image, 100 + c.reach - 1, 200), kBlack);
    EXPECT_EQ(pixelAt(image, 100 + c.reach, 200), kBlack);
    EXPECT_NE(pixelAt(image, 100, 200 + c.reach - 1), kBlack);
    EXPECT_EQ(pixelAt(image, 100, 200 + c.reach), kBlack);
    // The scene lives through all cases; a sprite left in it would still be drawn under the next
    // one and could hide a gap in its coverage.
    sprite->removeFromParent();
  }
}

TEST_F(SpritePixelTest, AnchorAndParentTransformPlaceTheSprite) {
  auto pixels = solidPixels(kSide, kSide, kGreen);
  RefPtr<Sprite> parent = Sprite::create();
  parent->setPosition(300, 400);
  parent->setScale(0.5f);
  RefPtr<Sprite> sprite =
      Sprite::createWithTexture(Texture2D::createWithRGBA(pixels.data(), kSide, kSide));
  sprite->setAnchorPoint(kv::Vec2(0, 0));
  // The parent's scale applies to the offset and the size alike: 300 + 100 * 0.5 = 350, 400 + 100
  // * 0.5 = 450, and 40 * 0.5 = 20 pixels a side. Anchor (0, 0) puts the lower-left corner, not
  // the centre, on that point.
  sprite->setPosition(100, 100);  // in the parent: world (350, 450)..(370, 470)
  parent->addChild(sprite);
  scene->addChild(parent);
  kv::Image image = frame();
  EXPECT_EQ(pixelAt(image, 350, 450), kGreen);
  EXPECT_EQ(pixelAt(image, 369, 469), kGreen);
  EXPECT_EQ(pixelAt(image, 349, 450), kBlack);
  EXPECT_EQ(pixelAt(image, 370, 469), kBlack);
}

struct BlendCase {
  const char* name;
  Color4B topTexel;  // straight texel of the upper sprite
  kv::Color3B tint;  // the upper sprite's colour
  uint8_t opacity;   // the upper sprite's opacity
  Color4B expected;  // over opaque blue
};

// Alpha 128 over opaque blue gives red 255 * 128 / 255 = 128 and blue 255 * 127 / 255 = 127.
// Opacity 128 on an opaque texel must give the same, and a tint multiplies the texel before it is
// blended.
TEST_F(SpritePixelTest, HalfTransparentSpriteBlendsOverAnother) {
  const BlendCase cases[] = {
      {"texture alpha", {255, 0, 0, 128}, {255, 255, 255}, 255, {128, 0, 127, 255}},
      {"opacity", {255, 0, 0, 255}, {255, 255, 255}, 128, {128, 0, 127, 255}},
      {"tinted half-white", {255, 255, 255, 128}, {0, 255, 0}, 255, {0, 128, 127, 255}},
      {"transparent", {255, 0, 0, 0}, {255, 255, 255}, 255, {0, 0, 255, 255}},
  };
  auto bluePixels = solidPixels(kSide, kSide, kBlue);
  RefPtr<Sprite> below =
      Sprite::createWithTexture(Texture2D::createWithRGBA(bluePixels.data(), kSide, kSide));
  below->setPosition(300, 300);
  scene->addChild(below);
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto pixels = solidPixels(kSide, kSide, c.topTexel);
    RefPtr<Sprite> above =
        Sprite::createWithTexture(Texture2D::createWithRGBA(pixels.data(), kSide, kSide));
    above->setColor(c.tint);
    above->setOpacity(c.opacity);
    above->setPosition(300, 300);
    scene->addChild(above);
    kv::Image image = frame();
    // One step of tolerance leaves room for rounding in the blend.
    EXPECT_COLOR_NEAR(pixelAt(image, 300, 300), c.expected, 1);
    above->removeFromParent();
  }
}

TEST_F(SpritePixelTest, BlendDisabledReplacesWhatIsBelow) {
  auto bluePixels = solidPixels(kSide, kSide, kBlue);
  auto halfRed = solidPixels(kSide, kSide, {255, 0, 0, 128});
  RefPtr<Sprite> below =
      Sprite::createWithTexture(Texture2D::createWithRGBA(bluePixels.data(), kSide, kSide));
  RefPtr<Sprite> above =
      Sprite::createWithTexture(Texture2D::createWithRGBA(halfRed.data(), kSide, kSide));
  below->setPosition(300, 300);
  above->setPosition(300, 300);
  // With blending left on, this pair would give (128, 0, 127, 255), as in the texture alpha case
  // above.
  above->setBlendFunc(kv::BlendFunc::DISABLE);
  scene->addChild(below);
  scene->addChild(above);
  kv::Image image = frame();
  // The premultiplied texel (128, 0, 0, 128) is written as it is; reading un-premultiplies it.
  EXPECT_COLOR_NEAR(pixelAt(image, 300, 300), Color4B(255, 0, 0, 128), 1);
}

TEST_F(SpritePixelTest, ConsecutiveSpritesOfOneTextureShareADrawCall) {
  auto pixels = solidPixels(8, 8, kWhite);
  RefPtr<Texture2D> shared = Texture2D::createWithRGBA(pixels.data(), 8, 8);
  // Same pixels but a separate texture object: sharing a draw call depends on the object, not on
  // equal content.
  RefPtr<Texture2D> other = Texture2D::createWithRGBA(pixels.data(), 8, 8);
  for (int i = 0; i < 5; ++i) {
    RefPtr<Sprite> s = Sprite::createWithTexture(shared);
    // Centres 10 apart and sprites 8 wide leave gaps of 2, so none covers another.
    s->setPosition(20.0f + i * 10, 20);
    scene->addChild(s);
  }
  director->drawScene();
  EXPECT_EQ(renderer().getDrawCallCount(), 1);
  // Side by side: a sprite wholly under an opaque one would not be drawn at all.
  RefPtr<Sprite> odd = Sprite::createWithTexture(other);
  odd->setPosition(100, 20);
  scene->addChild(odd);
  RefPtr<Sprite> last = Sprite::createWithTexture(shared);
  last->setPosition(120, 20);
  scene->addChild(last);
  director->drawScene();
  // Five shared, one other, one shared: the last cannot join the first batch across the sprite
  // between them. The count is per frame, or it would be 4 here.
  EXPECT_EQ(renderer().getDrawCallCount(), 3);
}

TEST_F(SpritePixelTest, SpriteFromMissingFileIsNull) {
  // Must exist before the load, so that the message naming the file is caught.
  kv::LogCapture capture;
  EXPECT_FALSE(Sprite::create((tempDir / "no-such.png").string()));
  EXPECT_TRUE(capture.contains("no-such.png"));
}

}  // namespace
}  // namespace kvtest
