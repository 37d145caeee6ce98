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

// Tall screens show the pictures at 0.9; where a page is too low for that, smaller: a page
// reaches from the bottom edge to the title bar (1048 points on 1136, the surplus added) and
// keeps the layout's 60 points below the picture and 28 above it.
TEST_P(HelpScale, PicturesTakeTheShapeScaleOrFitTheirPage) {
  const ScaleCase& c = GetParam();
  START_EDITOR(EditorStart{c.width, c.height, "EN", "", true});
  kv::LogCapture captured;
  openOptions();
  run("tap btn_help\n");
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(find("help_img_0" + std::to_string(i))->getScaleX(), c.scale, 1e-4);
  char line[64];
  std::snprintf(line, sizeof line, "radio : %f", double(c.height) / double(c.width));
  EXPECT_TRUE(captured.contains(line)) << line;
}

INSTANTIATE_TEST_SUITE_P(Shapes, HelpScale,
                         ::testing::Values(ScaleCase{640, 1136, 0.9f},       // 16:9, 1.78
                                           ScaleCase{640, 1280, 0.9f},       // 2:1
                                           ScaleCase{720, 960, 0.70625f},    // 4:3, page 766
                                           ScaleCase{640, 960, 0.81667f},    // 1.5, page 872
                                           ScaleCase{640, 962, 0.81875f}));  // page 874

// On every phone size each page shows its whole picture between its counter and the title
// bar, and the counter above the bottom edge.
TEST_F(OptionsTest, HelpPagesFitTheScreenAtEverySize) {
  const std::pair<int, int> frames[] = {
      {640, 960}, {640, 1136}, {640, 1280}, {720, 1280}, {1080, 1920}};
  for (const auto& [width, height] : frames) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    START_EDITOR(EditorStart{width, height, "JA", "", true});
    openOptions();
    run("tap btn_help\n");
    const float top = worldBox("panel_help_title").minY();
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      // The page's own space: the page view turns pages by moving them sideways.
      auto* page = find("page_help_0" + std::to_string(i));
      auto* picture = find("help_img_0" + std::to_string(i));
      auto* counter = find("txt_help_page_0" + std::to_string(i));
      ASSERT_TRUE(page && picture && counter);
      const float pageBottom = page->convertToWorldSpace(kv::Vec2(0, 0)).y;
      const auto inPage = [&](kv::Widget* w, kv::Vec2 corner) {
        kv::Vec2 world = w->convertToWorldSpace(corner);
        return kv::Vec2(world.x - page->convertToWorldSpace(kv::Vec2(0, 0)).x, world.y);
      };
      const kv::Size p = picture->getContentSize();
      const kv::Vec2 low = inPage(picture, {0, 0}), high = inPage(picture, {p.width, p.height});
      const kv::Size t = counter->getContentSize();
      const kv::Vec2 textLow = inPage(counter, {0, 0}),
                     textHigh = inPage(counter, {t.width, t.height});
      EXPECT_NEAR(pageBottom, 0, 0.51f) << "the page starts at the bottom edge";
      EXPECT_GE(textLow.y, 0.f);
      EXPECT_LT(textHigh.y, low.y) << "the counter is below the picture";
      EXPECT_LE(high.y, top + 0.51f) << "the picture ends under the title bar";
      EXPECT_GE(low.x, -0.51f);
      EXPECT_LE(high.x, 640.51f);
    }
  }
}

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
    EXPECT_FALSE(EditSceneProbe(editor).isBackPressed());
  }
}

}  // namespace
}  // namespace kvtest
