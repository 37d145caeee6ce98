// Off-screen render targets: a node tree drawn into one, read back and saved as PNG upright,
// with and without alpha; the frame is left as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "RenderTestSupport.h"
#include "engine/render/RenderTarget.h"
#include "engine/scene/Sprite.h"

namespace kvtest {
namespace {

using kv::Color4B;
using kv::RefPtr;
using kv::RenderTarget;
using kv::Sprite;
using kv::Texture2D;

constexpr int kTargetWidth = 64;
constexpr int kTargetHeight = 48;

// Byte 25 of a PNG is the colour type of its header: 2 RGB, 6 RGBA.
int pngColorType(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes.size() > 25 ? bytes[25] : -1;
}

class RenderTargetTest : public RenderTest {
 protected:
  // A quadrant sprite in the left half of the target, a half-transparent red one in the right.
  RefPtr<kv::Node> tree() {
    RefPtr<kv::Node> root = kv::Node::create();
    auto quadrants = quadrantPixels(20, 20);
    RefPtr<Sprite> q =
        Sprite::createWithTexture(Texture2D::createWithRGBA(quadrants.data(), 20, 20));
    q->setPosition(16, 24);  // (6, 14)..(26, 34)
    root->addChild(q);
    auto halfRed = solidPixels(10, 10, {255, 0, 0, 128});
    RefPtr<Sprite> h = Sprite::createWithTexture(Texture2D::createWithRGBA(halfRed.data(), 10, 10));
    h->setPosition(50, 24);  // (45, 19)..(55, 29)
    root->addChild(h);
    return root;
  }
  void expectTree(const kv::Image& image, bool withAlpha) {
    ASSERT_EQ(image.getWidth(), kTargetWidth);
    ASSERT_EQ(image.getHeight(), kTargetHeight);
    EXPECT_EQ(pixelAt(image, 11, 29), kRed);  // top-left stays top-left: upright
    EXPECT_EQ(pixelAt(image, 21, 29), kGreen);
    EXPECT_EQ(pixelAt(image, 11, 19), kBlue);
    EXPECT_EQ(pixelAt(image, 21, 19), kWhite);
    if (withAlpha) {
      EXPECT_COLOR_NEAR(pixelAt(image, 50, 24), Color4B(255, 0, 0, 128), 1);
      EXPECT_EQ(pixelAt(image, 2, 2), kClear);
    } else {
      EXPECT_COLOR_NEAR(pixelAt(image, 50, 24), Color4B(128, 0, 0, 255), 1);
      EXPECT_EQ(pixelAt(image, 2, 2), kBlack);
    }
  }
};

TEST_F(RenderTargetTest, SavedPngIsUprightWithAndWithoutAlpha) {
  RefPtr<RenderTarget> target = RenderTarget::create(kTargetWidth, kTargetHeight);
  ASSERT_TRUE(target);
  ASSERT_TRUE(target->begin(renderer()));  // a new target starts transparent
  tree()->visit(renderer(), kv::AffineTransform::identity());
  target->end();
  expectTree(target->readImage(), true);

  for (bool withAlpha : {true, false}) {
    SCOPED_TRACE(withAlpha ? "with alpha" : "without alpha");
    auto path = tempDir / (withAlpha ? "rgba.png" : "rgb.png");
    ASSERT_TRUE(target->saveToFile(path.string(), withAlpha));
    EXPECT_EQ(pngColorType(path), withAlpha ? 6 : 2);
    kv::Image saved;
    ASSERT_TRUE(saved.initWithFile(path.string()));
    expectTree(saved, withAlpha);
  }
}

TEST_F(RenderTargetTest, ScaledTreeFillsTheTargetAndTheFrameIsUntouched) {
  auto greenPixels = solidPixels(40, 40, kGreen);
  RefPtr<Sprite> frameSprite =
      Sprite::createWithTexture(Texture2D::createWithRGBA(greenPixels.data(), 40, 40));
  frameSprite->setPosition(320, 568);
  scene->addChild(frameSprite);
  kv::Image before = frame();

  // As a picture save does: the layer enlarged by 1.25 and moved down into the target.
  RefPtr<kv::Node> layer = kv::Node::create();
  auto bluePixels = solidPixels(32, 32, kBlue);
  RefPtr<Sprite> s =
      Sprite::createWithTexture(Texture2D::createWithRGBA(bluePixels.data(), 32, 32));
  s->setAnchorPoint(kv::Vec2(0, 0));
  s->setPosition(0, 100);
  layer->addChild(s);
  layer->setScale(1.25f);
  layer->setPositionY(-125);
  RefPtr<RenderTarget> target = RenderTarget::create(40, 40);
  ASSERT_TRUE(target->begin(renderer(), kv::Color4F(1, 1, 1, 1)));
  layer->visit(renderer(), kv::AffineTransform::identity());
  target->end();
  kv::Image captured = target->readImage();
  EXPECT_EQ(pixelAt(captured, 0, 0), kBlue);
  EXPECT_EQ(pixelAt(captured, 39, 39), kBlue);

  // Drawing after end() goes to the frame again.
  renderer().drawLines(std::array<kv::Vec2, 2>{kv::Vec2(0, 10), kv::Vec2(100, 10)}.data(), 2, false,
                       2, kv::Color4F(1, 0, 0, 1));
  kv::Image after = renderer().readPixels();
  EXPECT_EQ(pixelAt(after, 320, 568), pixelAt(before, 320, 568));
  EXPECT_EQ(pixelAt(after, 50, 10), kRed);
  EXPECT_EQ(after.getWidth(), kFrameWidth);
}

TEST_F(RenderTargetTest, BadSizesAndUnwritablePathsFail) {
  kv::LogCapture capture;
  EXPECT_FALSE(RenderTarget::create(0, 10));
  EXPECT_FALSE(RenderTarget::create(10, -1));
  EXPECT_FALSE(RenderTarget::create(1 << 20, 10));
  RefPtr<RenderTarget> target = RenderTarget::create(8, 8);
  ASSERT_TRUE(target);
  EXPECT_FALSE(target->saveToFile((tempDir / "missing-folder" / "x.png").string(), false));
  EXPECT_FALSE(std::filesystem::exists(tempDir / "missing-folder"));
  EXPECT_TRUE(capture.contains("x.png"));
}

}  // namespace
}  // namespace kvtest
