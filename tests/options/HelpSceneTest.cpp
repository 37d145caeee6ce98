// The help screen pushed from the options panel: the five pictures of each language, their
// scale by the screen's shape, and leaving by the back button or the back key.
#include "engine/base/Log.h"
#include "tests/options/OptionsTestSupport.h"

namespace kvtest {
namespace {

struct HelpCase {
  const char* lang;
  const char* suffix;
};

class HelpPictures : public OptionsTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpPictures, FivePicturesOfTheLanguage) {
  const HelpCase& c = GetParam();
  START_EDITOR(EditorStart{640, 1136, c.lang, "", true});
  openOptions();
  run("tap btn_help\n");
  for (int i = 0; i < 5; ++i) {
    std::string name = "help_img_0" + std::to_string(i);
    EXPECT_EQ(imageOf(name), "png/screenshot_" + std::to_string(i + 1) + "_" + c.suffix + ".png");
    auto* image = dynamic_cast<kv::ImageView*>(find(name));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getTexture()->getPixelsWide(), 640);  // a real picture, no placeholder
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, HelpPictures,
                         ::testing::Values(HelpCase{"KO", "ko"}, HelpCase{"EN", "en"},
                                           HelpCase{"JA", "jp"}, HelpCase{"ZH", "zh"},
                                           HelpCase{"FR", "en"}),
                         [](const auto& info) { return std::string(info.param.lang); });

struct ScaleCase {
  int width, height;
  float scale;
};

class HelpScale : public OptionsTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(HelpScale, TallScreensShowThePicturesSmaller) {
  const ScaleCase& c = GetParam();
  START_EDITOR(EditorStart{c.width, c.height, "EN", "", true});
  kv::LogCapture captured;
  openOptions();
  run("tap btn_help\n");
  for (int i = 0; i < 5; ++i)
    EXPECT_FLOAT_EQ(find("help_img_0" + std::to_string(i))->getScaleX(), c.scale);
  char line[64];
  std::snprintf(line, sizeof line, "radio : %f", double(c.height) / double(c.width));
  EXPECT_TRUE(captured.contains(line)) << line;
}

INSTANTIATE_TEST_SUITE_P(Shapes, HelpScale,
                         ::testing::Values(ScaleCase{640, 1136, 0.9f},   // 16:9, 1.78
                                           ScaleCase{720, 960, 1.0f},    // 4:3, 1.33
                                           ScaleCase{640, 960, 1.0f},    // exactly 1.5
                                           ScaleCase{640, 962, 0.9f}));  // just above

TEST_F(OptionsTest, HelpBackButtonAndBackKeyReturnToTheOpenOptions) {
  START_EDITOR();
  openOptions();
  for (const char* leave : {"tap btn_back\n", "back\n"}) {
    SCOPED_TRACE(leave);
    run("tap btn_help\n");
    ASSERT_EQ(director->getSceneCount(), 2u);
    run(leave);
    EXPECT_EQ(director->getRunningScene(), scene.get());
    EXPECT_NE(options(), nullptr);
    EXPECT_FALSE(editor->isBackPressed());
  }
}

}  // namespace
}  // namespace kvtest
