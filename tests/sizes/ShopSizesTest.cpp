// The shop screens at the phone sizes the app meets, started as the app starts them (editor,
// shop button, real content server): the list's scroll indicator stands along the list, the
// detail's view reaches the bottom edge, and the captions fit their places in every language.
#include "shop/ShopTestSupport.h"

#include "core/state/ZuGlobalVal.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"

namespace shoptest {
namespace {

struct Frame {
  int width, height;
};
constexpr Frame kFrames[] = {{640, 960}, {640, 1136}, {640, 1280}, {720, 1280}, {1080, 1920}};
constexpr const char* kLanguages[] = {"KO", "EN", "ZH", "JA"};
// The indicator keeps the layout's 25 points from each end of the list.
constexpr float kIndicatorInset = 25;
constexpr float kTolerance = 0.51f;

kvtest::EditorStart at(const Frame& f, const char* lang = "EN") {
  kvtest::EditorStart how;
  how.frameWidth = f.width;
  how.frameHeight = f.height;
  how.lang = lang;
  return how;
}

std::string frameName(const Frame& f) {
  return std::to_string(f.width) + "x" + std::to_string(f.height);
}

// The box of `node` in its parent's space, its scale counted.
kv::Rect boxInParent(kv::Node* node) {
  const kv::Size s = node->getContentSize();
  const float w = s.width * node->getScaleX(), h = s.height * node->getScaleY();
  const kv::Vec2 a = node->getAnchorPoint();
  return kv::Rect(node->getPositionX() - a.x * w, node->getPositionY() - a.y * h, w, h);
}

class ShopSizesTest : public ShopTest {
 protected:
  float visibleHeight() const { return director->getVisibleSize().height; }
};

TEST_F(ShopSizesTest, IndicatorStandsAlongTheListAtEveryHeight) {
  for (const Frame& f : kFrames) {
    SCOPED_TRACE(frameName(f));
    startShopEditor(at(f));
    if (IsSkipped() || HasFatalFailure()) return;
    openShop();
    if (HasFatalFailure()) return;
    tapWidget(find("menu_deco"));  // five rows: taller than the list on the short screens
    const kv::Rect list = worldBox("sv_content");
    const kv::Rect bar = worldBox("scrollbar");
    EXPECT_NEAR(list.minY(), 0, kTolerance) << "the list reaches the bottom edge";
    EXPECT_NEAR(bar.minY(), list.minY() + kIndicatorInset, kTolerance);
    EXPECT_NEAR(bar.maxY(), list.maxY() - kIndicatorInset, kTolerance);
    EXPECT_LT(worldBox("scrollbar").maxY(), worldBox("menu_single").minY());

    // At the top of the list the thumb is at the indicator's upper end, inside the list.
    auto* slider = dynamic_cast<kv::Slider*>(find("scrollbar"));
    ASSERT_NE(slider, nullptr);
    const kv::Vec2 thumb = slider->convertToWorldSpace(slider->getThumbCenter());
    EXPECT_NEAR(thumb.y, bar.maxY(), kTolerance);
    EXPECT_TRUE(list.containsPoint(thumb));
  }
}

TEST_F(ShopSizesTest, DetailViewReachesTheBottomEdge) {
  for (const Frame& f : kFrames) {
    SCOPED_TRACE(frameName(f));
    startShopEditor(at(f));
    if (IsSkipped() || HasFatalFailure()) return;
    openShop();
    if (HasFatalFailure()) return;
    openRow(0);
    if (HasFatalFailure()) return;
    director->mainLoop();
    const kv::Rect view = worldBox("scrollview");
    EXPECT_NEAR(view.minY(), 0, kTolerance);
    EXPECT_NEAR(view.maxY(), worldBox("panel_title").minY(), kTolerance) << "under the title bar";
    EXPECT_NEAR(worldBox("panel_title").maxY(), visibleHeight(), 1.0f);
    auto* scroll = dynamic_cast<kv::ScrollView*>(find("scrollview"));
    ASSERT_NE(scroll, nullptr);
    // The whole content (top panel and preview panel) can still be scrolled into the view.
    EXPECT_GE(scroll->getInnerContainerSize().height, 280 + 1050);
    // No band of the clear colour under the view: the bottom row of pixels is the view's white.
    const kv::Image shot = screen();
    for (int x : {2, shot.getWidth() / 2, shot.getWidth() - 3})
      EXPECT_RGB_NEAR(kvtest::pixelAt(shot, x, 0), kvtest::kWhite, 16) << "x " << x;
  }
}

TEST_F(ShopSizesTest, InstalledLabelStaysInsideItsRow) {
  for (const Frame& f : {kFrames[0], kFrames[4]}) {
    for (const char* lang : kLanguages) {
      SCOPED_TRACE(frameName(f) + " " + lang);
      startShopEditor(at(f, lang));
      if (IsSkipped() || HasFatalFailure()) return;
      nettest::writeFile(marker("pk_top1.zip"), "0");
      openShop();
      if (HasFatalFailure()) return;
      kv::Widget* first = row(0);
      ASSERT_NE(first, nullptr);
      kv::Text* installed = nullptr;
      for (auto& child : first->getChildren()) {
        auto* label = dynamic_cast<kv::Text*>(child.get());
        if (label && label->getString() == text("shop_detail_cpp_text06")) installed = label;
      }
      ASSERT_NE(installed, nullptr);
      const kv::Rect label = boxInParent(installed);
      EXPECT_LE(label.maxX(), ShopListScene::kRowWidth - 10 + kTolerance);
      // The scroll indicator stands over the rows' right end: the label ends short of it.
      const kv::Vec2 labelEnd = first->convertToWorldSpace(kv::Vec2(label.maxX(), label.minY()));
      EXPECT_LE(labelEnd.x, worldBox("scrollbar").minX() - 10 + kTolerance)
          << installed->getString();
      EXPECT_GE(label.minX(), 180 - kTolerance) << "clear of the icon and the text column";
      EXPECT_NEAR(label.minY(), 20, kTolerance);
      // Short texts keep their place and size.
      if (std::string(lang) != "JA") {
        EXPECT_NEAR(label.minX(), 510, kTolerance);
        EXPECT_FLOAT_EQ(installed->getScaleX(), 0.5f);
      }
    }
  }
}

// Every caption the download button shows, by language: download, the six apps, installed
// (with "download again"); each stays right of the button picture's icon and inside its round
// end, also where the frame's scale is not a whole number.
TEST_F(ShopSizesTest, DownloadCaptionsFitRightOfTheIcon) {
  const std::vector<std::pair<std::string, bool>> records = {{"body", false},
                                                             {"body", true},
                                                             {ZuGlobalVal::eventOstle, false},
                                                             {ZuGlobalVal::eventQuenby, false},
                                                             {ZuGlobalVal::eventTarrowine, false},
                                                             {ZuGlobalVal::eventPalvine, false},
                                                             {ZuGlobalVal::eventMirrowe, false},
                                                             {ZuGlobalVal::eventLumvax, false}};
  for (const Frame& f : {kFrames[1], kFrames[3], kFrames[4]}) {
    startShopEditor(at(f));
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* lang : kLanguages) {
      ZuGlobalVal::LANGUAGE = lang;
      LanguageManager::getInstance()->setLanguage();
      for (const auto& [type, installed] : records) {
        SCOPED_TRACE(frameName(f) + " " + lang + " " + type + (installed ? " installed" : ""));
        auto record = std::make_shared<STICKER_ITEM>();
        record->type = type;
        record->installed = installed;
        director->pushScene(ShopDetailScene::scene(record).get());
        director->mainLoop();
        auto* caption = dynamic_cast<kv::Text*>(find("lbl_download"));
        ASSERT_NE(caption, nullptr);
        EXPECT_FALSE(caption->getString().empty());
        const kv::Rect box = boxInParent(caption);
        EXPECT_GE(box.minX(), 70 - kTolerance) << caption->getString();
        EXPECT_LE(box.maxX(), 280 + kTolerance) << caption->getString();
        director->popScene();
        director->mainLoop();
      }
    }
  }
}

}  // namespace
}  // namespace shoptest
