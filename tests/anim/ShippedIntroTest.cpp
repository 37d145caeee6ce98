// The two intro animations among the assets: both read, last about two seconds, differ in their
// texts (the Japanese one shows Japanese), and their last frame shows the logo card over the
// background with every picture found.
#include <gtest/gtest.h>

#include "engine/anim/AnimatedObject.h"
#include "engine/anim/AnimationAsset.h"
#include "engine/anim/AnimationDelegates.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "tests/anim/AnimTestSupport.h"

namespace kv {
namespace {

constexpr double kIntroSeconds = 2.0;

std::string allText(const AnimationAsset& asset) {
  std::string text;
  for (const auto& el : asset.getElements())
    text += el.text;
  return text;
}

bool hasJapaneseKana(const std::string& utf8) {
  // Hiragana and katakana are U+3040..U+30FF: E3 81 80 .. E3 83 BF in UTF-8.
  for (size_t i = 0; i + 2 < utf8.size(); ++i) {
    const auto b0 = uint8_t(utf8[i]), b1 = uint8_t(utf8[i + 1]);
    if (b0 == 0xE3 && b1 >= 0x81 && b1 <= 0x83) return true;
  }
  return false;
}

class ShippedIntroTest : public animtest::AnimTest {
 protected:
  void SetUp() override {
    animtest::AnimTest::SetUp();
    FileUtils::getInstance()->setAssetRoot(KELVORIA_SOURCE_DIR "/assets/");
  }
};

TEST(ShippedIntro, BothFilesReadAndDiffer) {
  FileUtils::getInstance()->setAssetRoot(KELVORIA_SOURCE_DIR "/assets/");
  auto en = AnimationAsset::create("gaf/intro.gaf");
  auto ja = AnimationAsset::create("gaf_ja/intro.gaf");
  ASSERT_TRUE(en->isValid());
  ASSERT_TRUE(ja->isValid());
  for (const auto* a : {en.get(), ja.get()}) {
    EXPECT_NEAR(a->getDuration(), kIntroSeconds, 0.5) << a->getPath();
    EXPECT_EQ(a->getStageSize().width, 640);
    EXPECT_EQ(a->getStageSize().height, 1136);
  }
  EXPECT_FALSE(hasJapaneseKana(allText(*en)));
  EXPECT_TRUE(hasJapaneseKana(allText(*ja)));
}

TEST_F(ShippedIntroTest, LastFrameShowsTheLogoOverTheBackground) {
  for (const char* path : {"gaf/intro.gaf", "gaf_ja/intro.gaf"}) {
    struct Loads : AnimationTextureLoadDelegate {
      int missing = 0;
      void onAnimationTextureLoad(const std::string&, bool loaded) override { missing += !loaded; }
    } loads;
    auto object = AnimationAsset::create(path, &loads)->createObject();
    EXPECT_EQ(loads.missing, 0) << path;
    object->setPosition(0, 1136);
    scene->addChild(object, 100);
    object->setLooped(false);
    object->start();
    frames(int(kIntroSeconds * 60) + 2);
    EXPECT_FALSE(object->isPlaying()) << path;
    const Image image = frame();
    // The logo card: mostly near-white pixels around the stage's (320, 290), world (320, 846).
    int white = 0, total = 0;
    for (int x = 140; x < 500; x += 4) {
      for (int y = 806; y < 886; y += 4) {
        const Color4B c = animtest::pixelAt(image, x, y);
        white += std::min({c.r, c.g, c.b}) > 225;
        ++total;
      }
    }
    EXPECT_GT(white, total / 2) << path;
    // ... over the warm background (never the black clear colour) in the lower corner.
    const Color4B bg = animtest::pixelAt(image, 320, 30);
    EXPECT_GT(bg.r, 200) << path << kvtest::describeRgb(bg);
    EXPECT_GT(bg.r, bg.b) << path;
    object->removeFromParent();
  }
}

}  // namespace
}  // namespace kv
