// The intro animation at the phone sizes the app meets, launched as the app launches: its whole
// stage is on the screen, as large as the screen allows, and its background fills the screen
// to every edge.
#include "tests/startup/StartupTestSupport.h"

namespace startuptest {
namespace {

struct IntroCase {
  int width, height;
  float scale;  // of the 640 x 1136 stage
};

TEST_F(StartupTest, IntroStageIsWhollyOnTheScreenAtEverySize) {
  const IntroCase cases[] = {{640, 960, 960.f / 1136.f},
                             {640, 1136, 1},
                             {640, 1280, 1},
                             {720, 1280, 1},
                             {1080, 1920, 1},
                             {768, 1024, 853.333f / 1136.f}};
  for (const IntroCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    options.frameWidth = c.width;
    options.frameHeight = c.height;
    launch();
    if (HasFatalFailure()) return;
    frames(60);  // past the background's fade-in
    kv::AnimatedObject* animation = introScene::mImp->getAnimation();
    ASSERT_NE(animation, nullptr);
    const kv::Size visible = kv::Director::getInstance()->getVisibleSize();
    const kv::Size stage = animation->getAsset()->getStageSize();
    ASSERT_EQ(stage.width, 640);
    ASSERT_EQ(stage.height, 1136);
    const kv::Vec2 topLeft = animation->convertToWorldSpace(kv::Vec2(0, 0));
    const kv::Vec2 farCorner = animation->convertToWorldSpace(kv::Vec2(stage.width, stage.height));
    const float left = std::min(topLeft.x, farCorner.x), right = std::max(topLeft.x, farCorner.x);
    const float low = std::min(topLeft.y, farCorner.y), high = std::max(topLeft.y, farCorner.y);
    EXPECT_NEAR(animation->getScale(), c.scale, 1e-3);
    EXPECT_GE(left, -0.01f);
    EXPECT_LE(right, visible.width + 0.01f);
    EXPECT_NEAR(low, 0, 0.01f) << "the stage stands on the bottom edge";
    EXPECT_LE(high, visible.height + 0.01f);
    EXPECT_NEAR((left + right) / 2, visible.width / 2, 0.01f) << "centred across";

    // The background reaches every edge: no pixel of the black clear colour in the corners or
    // at the middle of the sides.
    kv::Director::getInstance()->drawScene();
    const kv::Image shot = kv::Director::getInstance()->getRenderer()->readPixels();
    const int w = shot.getWidth(), h = shot.getHeight();
    for (auto [x, y] :
         {std::pair{1, 1}, {w - 2, 1}, {1, h - 2}, {w - 2, h - 2}, {1, h / 2}, {w - 2, h / 2}}) {
      const uint8_t* p = shot.getData() + (size_t(y) * w + x) * 4;
      EXPECT_GT(p[0] + p[1] + p[2], 300) << "pixel " << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace startuptest
