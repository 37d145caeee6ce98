// Labels drawn through the director into a headless frame: sharp at the frame's scale, sized in
// design points, tinted, wrapped and aligned, and rendered again only after a change.
#include <gtest/gtest.h>

#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "hosts/headless/HeadlessGLView.h"
#include "support/HeadlessTestSupport.h"

namespace kv {
namespace {

// Twice the design width: one design point is two frame pixels.
constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 2272;
constexpr float kScale = kFrameWidth / 640.f;
constexpr int kInk = 96;  // a channel above this counts as drawn

class LabelTest : public kvtest::HeadlessTest {
 protected:
  void SetUp() override {
    openDirector(nullptr, kFrameWidth, kFrameHeight);
    if (IsSkipped()) return;
    runScene(true);
  }
  void TearDown() override { closeDirector(); }
  // Drawn pixels inside a design-point rectangle, and the frame columns they span.
  struct Ink {
    int pixels = 0;
    int minX = 1 << 30, maxX = -1;
    int red = 0, green = 0, blue = 0;  // pixels where that channel is the strongest
  };
  static Ink inkIn(const Image& image, Rect design) {
    Ink ink;
    const int x0 = int(design.minX() * kScale), x1 = int(design.maxX() * kScale);
    const int y0 = int(design.minY() * kScale), y1 = int(design.maxY() * kScale);
    for (int y = std::max(0, y0); y < std::min(image.getHeight(), y1); ++y) {
      const int row = image.getHeight() - 1 - y;
      for (int x = std::max(0, x0); x < std::min(image.getWidth(), x1); ++x) {
        const uint8_t* p = image.getData() + (size_t(row) * image.getWidth() + x) * 4;
        if (std::max({p[0], p[1], p[2]}) <= kInk) continue;
        ++ink.pixels;
        ink.minX = std::min(ink.minX, x);
        ink.maxX = std::max(ink.maxX, x);
        if (p[0] >= p[1] && p[0] >= p[2])
          ++ink.red;
        else if (p[1] >= p[2])
          ++ink.green;
        else
          ++ink.blue;
      }
    }
    return ink;
  }
  RefPtr<Label> addLabel(const std::string& text, float size, Vec2 at) {
    RefPtr<Label> label = Label::create(text, "null", size);
    label->setPosition(at);
    scene->addChild(label);
    return label;
  }
};

TEST_F(LabelTest, RendersAtFrameResolutionWithDesignSize) {
  RefPtr<Label> label = addLabel("Kelvoria 스티커", 30, {320, 600});
  const Size size = label->getContentSize();
  ASSERT_NE(label->getTexture(), nullptr);
  // The texture has a pixel per frame pixel; the node measures design points.
  EXPECT_NEAR(label->getTexture()->getPixelsWide() / kScale, size.width, 0.5f);
  EXPECT_NEAR(label->getTexture()->getPixelsHigh() / kScale, size.height, 0.5f);
  EXPECT_GT(size.height, 30);
  EXPECT_LT(size.height, 60);

  const Image image = frame();
  const Rect box = label->getBoundingBox();
  const Ink ink = inkIn(image, box);
  EXPECT_GT(ink.pixels, 400);
  // Nothing outside the label's box.
  EXPECT_EQ(inkIn(image, Rect(0, 0, 640, box.minY() - 1)).pixels, 0);
  EXPECT_EQ(inkIn(image, Rect(0, box.maxY() + 1, 640, 400)).pixels, 0);
}

TEST_F(LabelTest, EveryScriptShowsOnTheFrame) {
  const char* texts[] = {"Sticker", "스티커 편집", "ステッカー", "贴纸编辑"};
  float y = 900;
  std::vector<RefPtr<Label>> labels;
  for (const char* text : texts) {
    labels.push_back(addLabel(text, 32, {320, y}));
    y -= 120;
  }
  const Image image = frame();
  for (const auto& label : labels)
    EXPECT_GT(inkIn(image, label->getBoundingBox()).pixels, 300) << label->getString();
}

TEST_F(LabelTest, ColourTintsTheText) {
  RefPtr<Label> label = addLabel("Red 빨강", 40, {320, 500});
  label->setColor(Color3B{255, 0, 0});
  Ink ink = inkIn(frame(), label->getBoundingBox());
  EXPECT_GT(ink.red, 300);
  EXPECT_EQ(ink.green + ink.blue, 0);
  label->setColor(Color3B{0, 0, 255});
  ink = inkIn(frame(), label->getBoundingBox());
  EXPECT_GT(ink.blue, 300);
  EXPECT_EQ(ink.red + ink.green, 0);
}

TEST_F(LabelTest, RendersOnlyAfterAChange) {
  RefPtr<Label> label = Label::create("first", "null", 24);
  EXPECT_EQ(label->getTexture(), nullptr) << "nothing is rendered before it is needed";
  label->setString("second");
  label->setFontSize(28);
  scene->addChild(label);
  frame();
  Texture2D* rendered = label->getTexture();
  ASSERT_NE(rendered, nullptr);
  EXPECT_EQ(label->getString(), "second");
  // No change, or a change back to the same values: the texture stays.
  label->setString("second");
  label->setFontSize(28);
  label->setColor(Color3B{0, 255, 0});
  frame();
  EXPECT_EQ(label->getTexture(), rendered);
  const float width = label->getContentSize().width;
  label->setString("second, longer");
  EXPECT_GT(label->getContentSize().width, width);
  EXPECT_NE(label->getTexture(), rendered);
}

TEST_F(LabelTest, DimensionsWrapAndAlign) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  RefPtr<Label> left = addLabel(text, 24, {320, 800});
  const float oneLine = left->getContentSize().height;
  left->setDimensions(200, 0);
  EXPECT_EQ(left->getContentSize().width, 200);
  EXPECT_GE(left->getLineCount(), 3);
  EXPECT_NEAR(left->getContentSize().height, oneLine * left->getLineCount(), 1);

  RefPtr<Label> right = addLabel("Hi", 24, {320, 400});
  right->setDimensions(300, 60);
  right->setHorizontalAlignment(TextHAlignment::Right);
  EXPECT_EQ(right->getContentSize(), Size(300, 60));
  RefPtr<Label> centre = addLabel("Hi", 24, {320, 300});
  centre->setDimensions(300, 60);
  centre->setHorizontalAlignment(TextHAlignment::Center);

  const Image image = frame();
  const Ink r = inkIn(image, right->getBoundingBox());
  const Ink c = inkIn(image, centre->getBoundingBox());
  // Box spans design x 170..470, frame pixels 340..940.
  EXPECT_GT(r.maxX, 940 - 12);
  EXPECT_NEAR((c.minX + c.maxX) / 2.0, 640, 8);
}

TEST_F(LabelTest, EmptyAndHostileTextsAreHarmless) {
  RefPtr<Label> label = addLabel("", 24, {320, 500});
  EXPECT_EQ(label->getContentSize(), Size(0, 0));
  frame();
  for (const std::string text : {"\xFF\xFE", "a\xE2\x82", "\n\n", "\t"}) {
    label->setString(text);
    frame();
  }
  label->setFontSize(-5);  // clamped, not an error
  label->setString("ok");
  EXPECT_GT(label->getContentSize().height, 0);
}

TEST(LabelWithoutGL, MeasuresWithoutAContext) {
  Director::destroyInstance();
  Director::getInstance()->setFrameSize({320, 568});  // half the design width
  RefPtr<Label> label = Label::create("텍스트 Text", "null", 40);
  const Size size = label->getContentSize();
  EXPECT_GT(size.width, 100);
  EXPECT_GT(size.height, 40);
  EXPECT_EQ(label->getTexture(), nullptr);
  // Through the base class too, before any draw: anchors and hit tests depend on it.
  label->setString("A longer text for the label");
  const Node* asNode = label.get();
  EXPECT_GT(asNode->getContentSize().width, size.width);
  EXPECT_GT(asNode->getAnchorPointInPoints().x, size.width / 2);
  Director::destroyInstance();
}

}  // namespace
}  // namespace kv
