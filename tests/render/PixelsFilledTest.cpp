// The renderer's count of pixels filled per frame: the clear plus each quad's area inside the
// frame, whatever its turn and however far it reaches out of the frame.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/scene/Sprite.h"

namespace kvtest {
namespace {

using kv::RefPtr;
using kv::Sprite;

constexpr int kSide = 40;

class PixelsFilledTest : public RenderTest {};

TEST_F(PixelsFilledTest, CountsTheClearAndEachQuadsVisibleArea) {
  const double screen = double(kFrameWidth) * kFrameHeight;
  const double scale = kFrameWidth / 640.0;  // frame pixels per design point
  const double quad = kSide * kSide * scale * scale;
  auto pixels = solidPixels(kSide, kSide, kWhite);
  RefPtr<kv::Texture2D> texture = kv::Texture2D::createWithRGBA(pixels.data(), kSide, kSide);
  RefPtr<Sprite> sprite = Sprite::createWithTexture(texture.get());
  scene->addChild(sprite.get());
  const struct {
    const char* name;
    kv::Vec2 position;
    float rotation;
    double expected;
  } cases[] = {
      {"inside", {200, 200}, 0, screen + quad},
      {"turned", {200, 200}, 30, screen + quad},
      {"half out on the left", {0, 200}, 0, screen + quad / 2},
      {"a quarter in at the corner", {0, 0}, 0, screen + quad / 4},
      {"wholly outside", {-100, -100}, 0, screen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sprite->setPosition(c.position);
    sprite->setRotation(c.rotation);
    director->drawScene();
    EXPECT_NEAR(renderer().getPixelsFilled(), c.expected, 1.0);
  }
}

}  // namespace
}  // namespace kvtest
