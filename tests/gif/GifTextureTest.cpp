// Frames drawn either way (the GPU palette pass, the CPU lookup with its upload): every colour
// index of every frame comes out as its own premultiplied colour (index 254 transparent), in all
// three ways a player keeps its textures (a snapshot's one, a texture per frame for a small file,
// two in turn for a large one); a step never draws into the texture the last frame showed, a
// small file's frames are drawn once and then only shown again; and after a GL context loss every
// player shows what it showed before and plays on.
#include <cctype>
#include <cstring>
#include <map>
#include <tuple>

#include "GifTestSupport.h"

namespace kvtest {
namespace {

constexpr int kFramesPerStep = 18;

struct Keeping {
  const char* name;
  int width, height, frameCount;
  bool snapshot;
  bool keepsFrames;  // a texture per frame, drawn once
};

// 1024 x 1024 x 3 frames is over GIFSprite::kMaxKeptFramePixels.
const Keeping kKeepings[] = {
    {"snapshot", 48, 40, 3, true, false},
    {"small file: a texture per frame", 48, 40, 3, false, true},
    {"large file: two textures in turn", 1024, 1024, 3, false, false},
};

void PrintTo(const Keeping& k, std::ostream* os) {
  *os << k.name;
}

class GifTextureTest : public GifTest,
                       public ::testing::WithParamInterface<std::tuple<Keeping, kv::PalettePath>> {
 protected:
  void SetUp() override {
    GifTest::SetUp();
    if (!IsSkipped()) renderer().getPalettePathChoice()->force(std::get<1>(GetParam()));
  }
};

TEST_P(GifTextureTest, EveryIndexShowsItsColourAndAStepNeverDrawsIntoTheShownTexture) {
  const Keeping k = std::get<0>(GetParam());
  ASSERT_EQ(int64_t(k.width) * k.height * k.frameCount > GIFSprite::kMaxKeptFramePixels,
            !k.snapshot && !k.keepsFrames);
  const GifDescription d = everyIndex(k.width, k.height, k.frameCount);
  auto gif = show(gifFile("every.gif", d), float(k.height), false, k.snapshot);
  if (k.snapshot) {
    EXPECT_EQ(mismatches(*gif, expectedPixels(d, 0)), 0);
    frames(2 * kFramesPerStep);
    EXPECT_EQ(gif->getShownFrame(), 0);
  }
  std::map<int, const kv::Texture2D*> firstTextureOfFrame;
  for (int step = 0; !k.snapshot && step < 2 * k.frameCount; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const kv::Texture2D* before = gif->getTexture();
    frames(kFramesPerStep);
    const int shown = gif->getShownFrame();
    ASSERT_EQ(shown, step % k.frameCount);
    EXPECT_NE(gif->getTexture(), before);
    EXPECT_EQ(mismatches(*gif, expectedPixels(d, shown)), 0);
    if (step < k.frameCount)
      firstTextureOfFrame[shown] = gif->getTexture();
    else
      EXPECT_EQ(gif->getTexture() == firstTextureOfFrame[shown], k.keepsFrames);
  }
  // On screen at one pixel per point, over black: opaque colours as they are, 254 black.
  const kv::Image image = frame();
  const std::vector<uint8_t> want = expectedPixels(d, gif->getShownFrame());
  for (int row = 0; row < 40; row += 3) {
    for (int col = 0; col < 48; col += 5) {
      const uint8_t* p = &want[(size_t(row) * size_t(k.width) + size_t(col)) * 4];
      const kv::Color4B c = p[3] ? kv::Color4B{p[0], p[1], p[2], 255} : kBlack;
      EXPECT_COLOR_NEAR(pixelAt(image, 100 + col, 100 + k.height - 1 - row), c, 0)
          << "row " << row << ", column " << col;
    }
  }
}

TEST_P(GifTextureTest, FramesComeBackAfterAContextLossAndPlayOn) {
  const Keeping k = std::get<0>(GetParam());
  const GifDescription d = everyIndex(k.width, k.height, k.frameCount);
  const fs::path path = gifFile("every.gif", d);
  // One player a whole loop in (a small file's frames all drawn), one before its first step.
  auto played = show(path, float(k.height), false, k.snapshot);
  auto waiting = show(path, 10, false, k.snapshot, {20, 20});
  waiting->setPlaying(false);
  frames(kFramesPerStep * (k.frameCount + 1));
  const int shown = played->getShownFrame();
  const std::vector<uint8_t> white(size_t(k.width) * size_t(k.height) * 4, 255);

  ASSERT_TRUE(view->recreateContext());
  director->reloadGLObjects();
  EXPECT_EQ(played->getShownFrame(), shown);
  EXPECT_EQ(mismatches(*played, expectedPixels(d, shown)), 0);
  EXPECT_EQ(mismatches(*waiting, k.snapshot ? expectedPixels(d, 0) : white), 0);
  for (int step = 1; !k.snapshot && step <= k.frameCount; ++step) {
    frames(kFramesPerStep);
    ASSERT_EQ(played->getShownFrame(), (shown + step) % k.frameCount);
    EXPECT_EQ(mismatches(*played, expectedPixels(d, played->getShownFrame())), 0)
        << "step " << step << " after the loss";
  }
}

INSTANTIATE_TEST_SUITE_P(Keepings, GifTextureTest,
                         ::testing::Combine(::testing::ValuesIn(kKeepings),
                                            ::testing::Values(kv::PalettePath::Gpu,
                                                              kv::PalettePath::Cpu)),
                         [](const auto& info) {
                           std::string name;
                           for (const char* c = std::get<0>(info.param).name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name + pathName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace kvtest
