// The intro animation at the phone sizes the app meets, launched as the app launches: its whole
// stage is on the screen, as large as the screen allows, and its background fills the screen
// to every edge.
#include "tests/startup/StartupTestSupport.h"

#include "support/HeadlessTestSupport.h"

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

// Without an account and without a server both messages show: each on its card, the first
// above the second, both below the tagline and on the screen, at every size and in every
// language; read from the screen, each message's letters are drawn and stand out of their card.
TEST_F(StartupTest, IntroMessagesStayReadableAndClearOfTheTagline) {
  struct Message {
    const char* key;
    kv::Color4B text;
  };
  const Message messages[] = {{"intro_cpp_text00", {255, 255, 255, 255}},
                              {"intro_cpp_text01", {80, 80, 79, 255}}};
  const std::pair<int, int> sizes[] = {{640, 960},  {640, 1136},  {640, 1280},
                                       {720, 1280}, {1080, 1920}, {768, 1024}};
  options.account = "";
  for (auto [width, height] : sizes) {
    // Every language at the lowest and the largest frame; between them the longest texts
    // (Japanese wraps to three lines) and English.
    const bool everyLanguage = height == 960 || width == 1080;
    for (const char* lang : {"KO", "EN", "ZH", "JA"}) {
      if (!everyLanguage && std::string(lang) != "JA" && std::string(lang) != "EN") continue;
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " " + lang);
      options.frameWidth = width;
      options.frameHeight = height;
      options.lang = lang;
      launch();
      if (HasFatalFailure()) return;
      frames(kIntroFrames);
      std::string error;
      if (host->termsPending()) {
        ASSERT_TRUE(host->acceptTerms(error)) << error;
      }
      ASSERT_TRUE(runUntil([&] { return introMessage("intro_cpp_text01") != nullptr; }));
      frames(1);
      kv::AnimatedObject* animation = introScene::mImp->getAnimation();
      ASSERT_NE(animation, nullptr);
      float taglineBottom = 1e9f;
      for (const char* element : {"tagline", "tagline_pill"}) {
        kv::Node* node = animation->getElementNode(element);
        ASSERT_NE(node, nullptr) << element;
        taglineBottom = std::min(taglineBottom, worldBoxOf(node).minY());
      }
      const kv::Size visible = kv::Director::getInstance()->getVisibleSize();
      kv::Director::getInstance()->drawScene();
      const kv::Image shot = kv::Director::getInstance()->getRenderer()->readPixels();
      const float scale = float(width) / visible.width;  // pixels a point
      float above = taglineBottom;
      for (const Message& m : messages) {
        SCOPED_TRACE(m.key);
        kv::Node* label = introMessage(m.key);
        ASSERT_NE(label, nullptr);
        ASSERT_TRUE(onItsCard(label));
        const kv::Rect card =
            worldBoxOf(introMessage(m.key + std::string(introScene::kCardSuffix)));
        EXPECT_LE(card.maxY(), above + 0.01f) << "under the tagline and the message before";
        EXPECT_GE(card.minX(), 0);
        EXPECT_LE(card.maxX(), visible.width);
        EXPECT_GE(card.minY(), 0);
        above = card.minY();
        // The card's own colour, at its top-left corner inside the padding, against the text.
        auto at = [&](float x, float y) {
          const uint8_t* p =
              shot.getData() + (size_t(shot.getHeight() - 1 - int(y * scale)) * shot.getWidth() +
                                size_t(x * scale)) *
                                   4;
          return kv::Color4B{p[0], p[1], p[2], 255};
        };
        auto luma = [](kv::Color4B c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; };
        const kv::Color4B behind = at(card.minX() + 3, card.maxY() - 3);
        EXPECT_GT(std::fabs(luma(behind) - luma(m.text)), 100) << "the text stands out";
        const kv::Rect text = worldBoxOf(label);
        int ink = 0;
        for (float y = text.minY() + 1; y < text.maxY() - 1; y += 1 / scale)
          for (float x = text.minX() + 1; x < text.maxX() - 1; x += 1 / scale)
            ink += kvtest::nearRgb(at(x, y), m.text, 40);
        EXPECT_GT(ink, 200) << "letters in the text's colour";
      }
    }
  }
}

}  // namespace
}  // namespace startuptest
