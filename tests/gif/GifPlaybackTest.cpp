// Playing well-formed GIFs: frames appear on screen every 0.3 s whatever the file's delays and
// loop, the size fits the height, colour 254 is transparent over what lies beneath, a snapshot
// stays still, a partial frame halts playback, and the texture is only rewritten when the
// picture changes.
#include "GifTestSupport.h"

namespace kvtest {
namespace {

constexpr int kFramesPerStep = 18;  // 0.3 s of 1/60 s frames

GifDescription threeColours(int w, int h) {
  return {
      w,
      h,
      testPalette(),
      -1,
      {solidFrame(w, h, kRedIndex), solidFrame(w, h, kGreenIndex), solidFrame(w, h, kBlueIndex)}};
}

TEST_F(GifTest, FramesCycleEveryPointThreeSecondsAndLoop) {
  auto gif = show(gifFile("rgb.gif", threeColours(40, 20)), 20);
  EXPECT_EQ(gif->getFrameCount(), 3);
  EXPECT_EQ(gif->getContentSize().width, 40);
  EXPECT_EQ(gif->getContentSize().height, 20);
  // White until the first step, then red, green, blue, red...: the file asks for 10 ms.
  const kv::Color4B expected[] = {kWhite, kRed, kGreen, kBlue, kRed, kGreen, kBlue};
  for (int step = 1; step < 7; ++step) {
    frames(kFramesPerStep - 1);
    EXPECT_COLOR_NEAR(screenAt(110, 110), expected[step - 1], 0) << "a frame early, step " << step;
    frames(1);
    EXPECT_COLOR_NEAR(screenAt(110, 110), expected[step], 0) << "step " << step;
    if (step != 1) continue;
    EXPECT_EQ(gif->getShownFrame(), 0);
    EXPECT_EQ(gif->getFrameIndex(), 1);
  }
}

TEST_F(GifTest, FitsByHeightAndCentresWhenAsked) {
  const fs::path path = gifFile("wide.gif", threeColours(100, 50));
  auto corner = show(path, 150);
  EXPECT_FLOAT_EQ(corner->getScale(), 3.0f);
  EXPECT_EQ(corner->getAnchorPoint(), kv::Vec2(0, 0));
  auto centred = show(path, 25, true, false, {500, 800});
  EXPECT_FLOAT_EQ(centred->getScale(), 0.5f);
  EXPECT_EQ(centred->getAnchorPoint(), kv::Vec2(0.5f, 0.5f));
  frames(kFramesPerStep);
  kv::Image image = frame();
  // 300 x 150 from (100, 100); 50 x 25 around (500, 800).
  EXPECT_COLOR_NEAR(pixelAt(image, 398, 248), kRed, 0);
  EXPECT_COLOR_NEAR(pixelAt(image, 402, 150), kBlack, 0);
  EXPECT_COLOR_NEAR(pixelAt(image, 476, 789), kRed, 0);
  EXPECT_COLOR_NEAR(pixelAt(image, 473, 800), kBlack, 0);
  EXPECT_COLOR_NEAR(pixelAt(image, 500, 814), kBlack, 0);
}

TEST_F(GifTest, ColourIndex254IsTransparentOverWhatLiesBeneath) {
  // Left half colour 254, right half yellow; the file declares no transparency at all.
  GifFrame f = solidFrame(20, 10, kYellowIndex);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      f.indices[size_t(y * 20 + x)] = kTransparent;
  writeSolidPng(folder / "green.png", 40, 40, kGreen);
  auto under = kv::Sprite::create((folder / "green.png").string());
  ASSERT_TRUE(under);
  under->setAnchorPoint({0, 0});
  under->setPosition(90, 90);
  scene->addChild(under.get());
  auto gif = show(gifFile("half.gif", {20, 10, testPalette(), -1, {f}}), 10);
  frames(kFramesPerStep);
  const uint8_t* px = gif->getPixels();
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px[3], 0);               // top-left: index 254
  EXPECT_EQ(px[(10 * 4) + 3], 255);  // top row, right half
  EXPECT_COLOR_NEAR(screenAt(103, 105), kGreen, 0);
  EXPECT_COLOR_NEAR(screenAt(115, 105), kYellow, 0);
}

TEST_F(GifTest, SnapshotShowsTheFirstFrameAndStaysStill) {
  auto gif = show(gifFile("rgb.gif", threeColours(40, 20)), 20, false, true);
  EXPECT_FALSE(gif->isScheduled(GIFSprite::kFrameTimerKey));
  EXPECT_COLOR_NEAR(screenAt(110, 110), kRed, 0);
  frames(5 * kFramesPerStep);
  EXPECT_COLOR_NEAR(screenAt(110, 110), kRed, 0);
  EXPECT_EQ(gif->getShownFrame(), 0);
}

TEST_F(GifTest, PartialFrameHaltsPlaybackOnThePreviousPicture) {
  GifDescription d = threeColours(40, 20);
  d.frames[1] = {10, 5, 20, 10, std::vector<uint8_t>(200, kYellowIndex)};
  auto gif = show(gifFile("partial.gif", d), 20);
  frames(10 * kFramesPerStep);
  EXPECT_COLOR_NEAR(screenAt(110, 110), kRed, 0);
  EXPECT_COLOR_NEAR(screenAt(120, 110), kRed, 0);
  EXPECT_EQ(gif->getShownFrame(), 0);
  EXPECT_EQ(gif->getFrameIndex(), 1);
}

// The texture is written by the frame step only when the picture changes: pixels put into it
// from outside survive draws and the steps of a one-frame file, and give way to the next frame.
TEST_F(GifTest, TextureIsRewrittenOnlyWhenTheFrameChanges) {
  auto still = show(gifFile("one.gif", {20, 20, testPalette(), -1, {solidFrame(20, 20, 0)}}), 20);
  auto moving = show(gifFile("rgb.gif", threeColours(20, 20)), 20, false, false, {300, 100});
  frames(kFramesPerStep);
  EXPECT_COLOR_NEAR(screenAt(110, 110), kRed, 0);
  EXPECT_COLOR_NEAR(screenAt(310, 110), kRed, 0);
  const std::vector<uint8_t> marker = solidPixels(20, 20, kYellow);
  still->getTexture()->updateRGBA(marker.data());
  moving->getTexture()->updateRGBA(marker.data());
  frames(kFramesPerStep - 1);
  EXPECT_COLOR_NEAR(screenAt(110, 110), kYellow, 0);
  EXPECT_COLOR_NEAR(screenAt(310, 110), kYellow, 0);
  frames(3 * kFramesPerStep + 1);
  EXPECT_COLOR_NEAR(screenAt(110, 110), kYellow, 0) << "one-frame file sent again";
  EXPECT_COLOR_NEAR(screenAt(310, 110), kGreen, 0);
}

TEST_F(GifTest, ReleasedSpriteDrawsNothingAndStopsPlaying) {
  auto gif = show(gifFile("rgb.gif", threeColours(40, 20)), 20);
  frames(kFramesPerStep);
  EXPECT_COLOR_NEAR(screenAt(110, 110), kRed, 0);
  gif->destoryObj();
  gif->destoryObj();
  EXPECT_TRUE(gif->isDestroyed());
  EXPECT_FALSE(gif->isScheduled(GIFSprite::kFrameTimerKey));
  EXPECT_EQ(gif->getPixels(), nullptr);
  frames(2 * kFramesPerStep);
  EXPECT_COLOR_NEAR(screenAt(110, 110), kBlack, 0);
  EXPECT_FALSE(gif->loadImage((folder / "rgb.gif").string(), 20, false, false));
}

TEST_F(GifTest, LoadingAgainReplacesTheFileAndFailingLeavesNothingShown) {
  auto gif = show(gifFile("rgb.gif", threeColours(40, 20)), 20);
  frames(kFramesPerStep);
  const fs::path yellow =
      gifFile("yellow.gif", {10, 10, testPalette(), -1, {solidFrame(10, 10, 3)}});
  ASSERT_TRUE(gif->loadImage(yellow.string(), 10, false, true));
  EXPECT_EQ(gif->getFrameCount(), 1);
  EXPECT_COLOR_NEAR(screenAt(105, 105), kYellow, 0);
  EXPECT_COLOR_NEAR(screenAt(125, 105), kBlack, 0);
  kv::LogCapture log;
  EXPECT_FALSE(gif->loadImage((folder / "missing.gif").string(), 10, false, false));
  EXPECT_TRUE(log.contains("cannot open file"));
  EXPECT_FALSE(gif->isScheduled(GIFSprite::kFrameTimerKey));
  EXPECT_COLOR_NEAR(screenAt(105, 105), kBlack, 0);
}

}  // namespace
}  // namespace kvtest
