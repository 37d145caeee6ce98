// The layout reader on a fixture layout (names found, properties applied) and on broken files
// (logged with the file and the widget, a usable tree, never a crash); the screen helper; pixel
// checks of a panel's background and a button's pressed picture.
#include <fstream>

#include "UiTestSupport.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScreenLayout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace kvtest {
namespace {

// The tests put layout text in a temporary folder, or hand it over as a string, let LayoutReader
// or ScreenLayout build a widget tree, and look widgets up by name to compare their properties.
// Where messages matter, a LogCapture is created before the load so that it hears them. The last
// test bypasses the reader: it builds widgets by hand and compares pixels of rendered frames. The
// base fixture supplies the running scene, the UI layer and the temporary folder that these steps
// share.
class LayoutReaderTest : public UiTest {
 protected:
  std::string writeLayout(const std::string& name, const std::string& json) {
    const std::string path = (tempDir / name).string();
    // A name may carry a folder, as in "ui/fixture.ExportJson", and an ofstream does not create
    // folders itself.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
    // file closed before a caller passes the path to the reader.
    std::ofstream(path) << json;
    return path;
  }
};

// Shared by the property test and the corruption test. A property added here is only covered once
// a matching expectation is added below. The "//" line is part of the input, so the reader has to
// accept comments inside the JSON.
const char* kFixture = R"({
  "version": 1,
  // comments are allowed
  "root": {
    "type": "Layout", "name": "root", "size": [640, 1136],
    "backgroundColor": [10, 20, 30], "backgroundOpacity": 200,
    "children": [
      {"type": "Button", "name": "btn_ok", "normal": "btn.png", "pressed": "btn_down.png",
       "position": [320, 100], "anchor": [0.5, 0], "zOrder": 3, "tag": 7, "touchAreaMargin": 30,
       "title": "OK", "fontSize": 30, "titleColor": [1, 2, 3]},
      {"type": "ImageView", "name": "img", "image": "btn.png", "size": [50, 60], "visible": false},
      {"type": "Text", "name": "lbl_greeting", "text": "안녕", "font": "null", "fontSize": 20,
       "color": [114, 114, 114], "opacity": 128},
      {"type": "Slider", "name": "slider", "bar": "btn.png", "thumb": "btn.png", "percent": 40,
       "enabled": false},
      {"type": "LoadingBar", "name": "bar", "image": "btn.png", "percent": 70, "direction": "right"},
      {"type": "Layout", "name": "row", "layout": "horizontal", "size": [400, 100], "clipping": true,
       "touchEnabled": true,
       "children": [
         {"type": "Widget", "name": "cell", "size": [50, 50], "anchor": [0, 0],
          "layoutParameter": {"margin": [10, 5, 0, 0], "gravity": "top"}}]},
      {"type": "ScrollView", "name": "sv", "direction": "horizontal", "size": [300, 100],
       "innerSize": [900, 100], "layout": "horizontal",
       "children": [{"type": "Widget", "name": "in_scroll", "size": [10, 10]}]},
      {"type": "PageView", "name": "pv", "size": [640, 300],
       "children": [{"type": "Layout", "name": "p0"}, {"type": "Layout", "name": "p1"}]}
    ]
  }
})";

TEST_F(LayoutReaderTest, BuildsTheTreeWithEveryProperty) {
  // The pictures must exist before the load: a missing texture is logged, and this test expects an
  // empty log. They sit in the same folder as the layout, which names them without a path.
  writePng("ui/btn.png", 100, 40, {255, 0, 0, 255});
  writePng("ui/btn_down.png", 100, 40, {0, 255, 0, 255});
  const std::string path = writeLayout("ui/fixture.ExportJson", kFixture);
  kv::LogCapture log;
  kv::RefPtr<kv::Widget> root = kv::LayoutReader::widgetFromFile(path);
  // The streamed part runs only when the check fails, so front() is never called on an empty list.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();

  auto* layout = dynamic_cast<kv::Layout*>(root.get());
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->getName(), "root");
  EXPECT_EQ(layout->getBackGroundColor(), (kv::Color3B{10, 20, 30}));
  EXPECT_EQ(layout->getBackGroundColorOpacity(), 200);

  // The raw pointers from findByName are borrowed from the tree that root keeps alive. Each is
  // asserted non-null first, because a failed ASSERT leaves the test before the pointer is used.
  auto* ok = root->findByName<kv::Button>("btn_ok");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->getPosition(), kv::Vec2(320, 100));
  EXPECT_EQ(ok->getAnchorPoint(), kv::Vec2(0.5f, 0));
  EXPECT_EQ(ok->getLocalZOrder(), 3);
  EXPECT_EQ(ok->getTag(), 7);
  EXPECT_EQ(ok->getTouchAreaMargin(), 30);
  EXPECT_EQ(ok->getContentSize(), kv::Size(100, 40));  // from the picture
  EXPECT_EQ(ok->getTitleText(), "OK");
  EXPECT_EQ(ok->getTitleLabel()->getColor(), (kv::Color3B{1, 2, 3}));
  ASSERT_NE(ok->getTexturePressed(), nullptr);
  // Having a pressed picture is not enough; it must be a different texture from the normal one, so
  // reusing btn.png for both would fail.
  EXPECT_NE(ok->getTexturePressed(), ok->getTextureNormal());

  auto* img = root->findByName<kv::ImageView>("img");
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->getContentSize(), kv::Size(50, 60));  // an explicit size wins
  EXPECT_FALSE(img->isVisible());

  auto* text = root->findByName<kv::Text>("lbl_greeting");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->getString(), "안녕");
  EXPECT_EQ(text->getFontSize(), 20);
  EXPECT_EQ(text->getColor(), (kv::Color3B{114, 114, 114}));
  EXPECT_EQ(text->getOpacity(), 128);
  // The fixture gives this text no size, so a positive width shows that it was measured from the
  // string. The exact width depends on the font and is not checked.
  EXPECT_GT(text->getContentSize().width, 0);

  auto* slider = root->findByName<kv::Slider>("slider");
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->getPercent(), 40);
  EXPECT_FALSE(slider->isEnabled());
  auto* bar = root->findByName<kv::LoadingBar>("bar");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->getPercent(), 70);
  EXPECT_EQ(bar->getDirection(), kv::LoadingBarDirection::Right);

  auto* row = root->findByName<kv::Layout>("row");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->getLayoutType(), kv::LayoutType::Horizontal);
  EXPECT_TRUE(row->isClippingEnabled());
  EXPECT_TRUE(row->isTouchEnabled());
  auto* cell = root->findByName("cell");
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(cell->getLayoutParameter(), nullptr);
  EXPECT_EQ(cell->getLayoutParameter()->margin, (kv::Margin{10, 5, 0, 0}));
  // The row is 100 high and the cell 50, with gravity top and margins of 10 left and 5 top. So x =
  // 10 and y = 100 - 5 - 50 = 45, which is the cell's lower left corner because its anchor is (0,
  // 0).
  EXPECT_EQ(cell->getPosition(), kv::Vec2(10, 45));

  auto* sv = root->findByName<kv::ScrollView>("sv");
  ASSERT_NE(sv, nullptr);
  EXPECT_EQ(sv->getDirection(), kv::ScrollDirection::Horizontal);
  EXPECT_EQ(sv->getInnerContainerSize(), kv::Size(900, 100));
  EXPECT_EQ(sv->getInnerContainerPosition(), kv::Vec2(0, 0));  // the left end
  EXPECT_EQ(sv->getChildrenCount(), 1u);
  EXPECT_NE(root->findByName("in_scroll"), nullptr);

  auto* pv = root->findByName<kv::PageView>("pv");
  ASSERT_NE(pv, nullptr);
  EXPECT_EQ(pv->getPageCount(), 2);
  EXPECT_EQ(pv->getPage(1)->getName(), "p1");
  // Neither page has a size in the fixture, so this one comes from the page view's own 640 x 300.
  EXPECT_EQ(pv->getPage(1)->getContentSize(), kv::Size(640, 300));

  // Names that are not there give null.
  EXPECT_EQ(root->findByName("btn_missing"), nullptr);
  // The name exists but belongs to a Button: the typed lookup gives null for a widget of another
  // type.
  EXPECT_EQ(root->findByName<kv::Slider>("btn_ok"), nullptr);
}

// Each row pairs a broken input with the message it must log. Damage to one widget must not lose
// its neighbours or children: b1 is found although its parent has an unknown type, and s1 although
// its percent is 300 and its position is a word.
TEST_F(LayoutReaderTest, BrokenFilesAreLoggedAndStillGiveATree) {
  struct Case {
    const char* name;
    const char* json;  // null: the file does not exist
    // Used as a printf format with the file's path as the single argument. Rows without %s simply
    // ignore it; a literal percent sign would have to be doubled.
    const char* logged;
    const char* survivor;  // a widget that must still be found, or null
  } cases[] = {
      {"missing.ExportJson", nullptr, "layout %s: file not found", nullptr},
      {"empty.ExportJson", "", "layout %s: empty file", nullptr},
      {"bad.ExportJson", "{\"root\": {\"type\": \"Layout\",", "layout %s: not valid JSON", nullptr},
      {"array.ExportJson", "[1, 2]", "layout %s: no \"root\" widget object", nullptr},
      {"unknown.ExportJson",
       R"({"root": {"type": "Layout", "children": [{"type": "Wheel", "name": "w1",
           "children": [{"type": "Button", "name": "b1"}]}]}})",
       "layout %s: widget w1: unknown type \"Wheel\"", "b1"},
      {"texture.ExportJson",
       R"({"root": {"type": "Layout", "children": [{"type": "Button", "name": "b2",
           "normal": "nowhere.png"}]}})",
       "layout %s: widget b2: missing texture nowhere.png", "b2"},
      {"values.ExportJson",
       R"({"root": {"type": "Layout", "children": [{"type": "Slider", "name": "s1",
           "percent": 300, "position": "left", "size": [-5, 3], "visible": 1}]}})",
       "layout %s: widget s1: \"percent\" should be", "s1"},
      {"children.ExportJson", R"({"root": {"type": "Layout", "children": {"type": "Button"}}})",
       "\"children\" should be a list", nullptr},
      {"page.ExportJson",
       R"({"root": {"type": "PageView", "children": [{"type": "Button", "name": "b3"}]}})",
       "layout %s: widget b3: a page must be a Layout", nullptr},
      {"notype.ExportJson", R"({"root": {"name": "r", "children": [{"name": "x"}]}})",
       "widget x: no \"type\"", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With null JSON only the path is composed and nothing is written, so the reader meets a file
    // that does not exist.
    const std::string path = c.json ? writeLayout(c.name, c.json) : (tempDir / c.name).string();
    // A new capture for each row, so a message from an earlier row cannot satisfy this one.
    kv::LogCapture log;
    kv::RefPtr<kv::Widget> root = kv::LayoutReader::widgetFromFile(path);
    ASSERT_NE(root, nullptr);
    char expected[512];
    // The path is filled in exactly as it was given to the reader. A longer result would be cut to
    // 511 characters and the terminator.
    snprintf(expected, sizeof expected, c.logged, path.c_str());
    EXPECT_TRUE(log.contains(expected))
        << "want: " << expected << "\ngot: " << (log.lines().empty() ? "" : log.lines().front());
    if (c.survivor) {
      EXPECT_NE(root->findByName(c.survivor), nullptr);
    }
  }
}

TEST_F(LayoutReaderTest, CorruptedFixtureNeverCrashes) {
  // Every prefix and a byte flipped at each tenth position of a real layout.
  const std::string good = kFixture;
  // The loops below load many damaged texts, so log output to stderr is switched off until they
  // are done.
  kv::setLogToStderr(false);
  // Cuts are 7 bytes apart, starting with the empty text. They count bytes, not characters, so
  // multi-byte text gets no special treatment.
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    kv::RefPtr<kv::Widget> root = kv::LayoutReader::widgetFromText(good.substr(0, cut), "cut", "");
    ASSERT_NE(root, nullptr);
  }
  for (size_t i = 0; i < good.size(); i += 10) {
    // A fresh copy each time, so exactly one byte is damaged per load.
    std::string bad = good;
    // XOR with a non-zero mask always changes the byte. At i = 0, '{' (0x7b) becomes '!' (0x21).
    bad[i] = char(bad[i] ^ 0x5a);
    ASSERT_NE(kv::LayoutReader::widgetFromText(bad, "flip", ""), nullptr);
  }
  // Deep nesting is cut off, not followed into a stack overflow.
  std::string deep = "{\"root\":";
  // Each round opens an object and a list, so 200 rounds nest about 400 brackets. The closing loop
  // matches them, which keeps the text valid JSON and leaves depth as the only difficulty.
  for (int i = 0; i < 200; ++i)
    deep += "{\"type\":\"Layout\",\"children\":[";
  deep += "{}";
  for (int i = 0; i < 200; ++i)
    deep += "]}";
  deep += "}";
  ASSERT_NE(kv::LayoutReader::widgetFromText(deep, "deep", ""), nullptr);
  kv::setLogToStderr(true);
}

// A label's lookup key is its name without "lbl_": lbl_title asks for "title". The label inside
// the panel shows that nested ones are filled too, while txt_plain lacks the prefix and keeps its
// text.
TEST_F(LayoutReaderTest, ScreenHelperFillsLabelsAndPlacesTheLayer) {
  const std::string path = writeLayout("screen/screen.ExportJson", R"({"root": {
    "type": "Layout", "size": [640, 1136], "children": [
      {"type": "Text", "name": "lbl_title", "text": "x"},
      {"type": "Layout", "name": "panel", "children": [
        {"type": "Text", "name": "lbl_option_text01"}]},
      {"type": "Text", "name": "txt_plain", "text": "stays"}]}})");
  kv::RefPtr<kv::Layer> owner = kv::Layer::create();
  scene->addChild(owner.get());
  auto lookup = [](const std::string& key) {
    // The std::string in the first branch makes the whole expression a std::string, so the plain
    // literals convert to it. Unknown keys give an empty string.
    return key == "title" ? std::string("제목") : key == "option_text01" ? "Help" : "";
  };
  kv::ScreenLayout screen = kv::ScreenLayout::load(owner.get(), path, lookup, -5);
  ASSERT_NE(screen.layer, nullptr);
  ASSERT_NE(screen.root, nullptr);
  EXPECT_EQ(screen.layer->getParent(), owner.get());
  EXPECT_EQ(screen.layer->getTouchPriority(), -5);
  EXPECT_EQ(screen.layer->getAnchorPoint(), kv::Vec2(0, 1));
  // Although the layer is anchored at its top left, the root's lower left corner must still land
  // on the world origin.
  EXPECT_EQ(screen.root->convertToWorldSpace({0, 0}), kv::Vec2(0, 0));
  EXPECT_EQ(screen.root->findByName<kv::Text>("lbl_title")->getString(), "제목");
  EXPECT_EQ(screen.root->findByName<kv::Text>("lbl_option_text01")->getString(), "Help");
  EXPECT_EQ(screen.root->findByName<kv::Text>("txt_plain")->getString(), "stays");

  // A missing layout still gives a root and a layer.
  kv::LogCapture log;
  kv::ScreenLayout none = kv::ScreenLayout::load(owner.get(), "nowhere/nowhere.ExportJson", lookup);
  ASSERT_NE(none.root, nullptr);
  EXPECT_TRUE(log.contains("nowhere/nowhere.ExportJson"));
  // The substitute root has no widgets from a layout, so code using a screen must expect null from
  // its lookups.
  EXPECT_EQ(none.root->findByName("lbl_title"), nullptr);
}

TEST_F(LayoutReaderTest, PanelBackgroundAndButtonPressedPicturePixels) {
  kv::RefPtr<kv::Layout> root = kv::Layout::create();
  root->setContentSize({640, 1136});
  ui->addWidget(root.get());
  kv::RefPtr<kv::Layout> panel = kv::Layout::create();
  panel->setContentSize({200, 100});
  // The panel covers x 50..250 and y 50..150, so the sample at (150, 100) is inside and the one at
  // (260, 100) is 10 points past its right edge.
  panel->setPosition(50, 50);
  panel->setBackGroundColor({224, 219, 220});
  root->addChild(panel.get());
  kv::RefPtr<kv::Layout> half = kv::Layout::create();
  half->setContentSize({100, 100});
  half->setPosition(400, 50);
  half->setBackGroundColor({255, 255, 255});
  // White at 128 of 255 over the black frame gives 255 * 128 / 255 = 128 per channel, the grey
  // expected below.
  half->setBackGroundColorOpacity(128);
  root->addChild(half.get());
  kv::RefPtr<kv::Layout> invisible = kv::Layout::create();
  invisible->setContentSize({100, 100});
  invisible->setPosition(400, 300);
  invisible->setBackGroundColor({9, 202, 251});
  invisible->setBackGroundColorOpacity(0);
  root->addChild(invisible.get());

  kv::RefPtr<kv::Button> button = kv::Button::create();
  // The texture temporaries live until the end of this call. The null third picture leaves the
  // button without a disabled one, which the last step relies on.
  button->setTextures(solidTexture(100, 60, {200, 0, 0, 255}).get(),
                      solidTexture(100, 60, {0, 0, 200, 255}).get(), nullptr);
  button->setPosition(320, 600);
  root->addChild(button.get());
  // A clipping panel hides what lies outside it.
  kv::RefPtr<kv::Layout> clip = kv::Layout::create();
  clip->setContentSize({100, 100});
  clip->setPosition(50, 800);
  clip->setClippingEnabled(true);
  root->addChild(clip.get());
  kv::RefPtr<kv::Layout> inside = kv::Layout::create();
  inside->setContentSize({300, 300});
  // In world points this child spans x -50..250 and y 700..1000, far beyond the clip's 50..150 by
  // 800..900. The samples at (160, 850) and (100, 790) therefore lie on the child but outside the
  // clip, and must stay black.
  inside->setPosition(-100, -100);
  inside->setBackGroundColor({0, 255, 0});
  clip->addChild(inside.get());

  kv::Image shot = frame();
  EXPECT_TRUE(colorNear(pixelAt(shot, 150, 100), {224, 219, 220, 255}));
  EXPECT_TRUE(colorNear(pixelAt(shot, 260, 100), {0, 0, 0, 255}));
  EXPECT_TRUE(colorNear(pixelAt(shot, 450, 100), {128, 128, 128, 255}));
  EXPECT_TRUE(colorNear(pixelAt(shot, 450, 350), {0, 0, 0, 255}));
  EXPECT_TRUE(colorNear(pixelAt(shot, 320, 600), {200, 0, 0, 255}));
  EXPECT_TRUE(colorNear(pixelAt(shot, 100, 850), {0, 255, 0, 255}));
  EXPECT_TRUE(colorNear(pixelAt(shot, 160, 850), {0, 0, 0, 255}));
  EXPECT_TRUE(colorNear(pixelAt(shot, 100, 790), {0, 0, 0, 255}));

  down(320, 600);
  // An image holds the frame as it was drawn, so every change of state needs a new one before
  // pixels are read.
  shot = frame();
  EXPECT_TRUE(colorNear(pixelAt(shot, 320, 600), {0, 0, 200, 255}))
      << describe(pixelAt(shot, 320, 600));
  // The finger lifts before the button is disabled, so the last frame shows the disabled look and
  // not the pressed one.
  up(320, 600);
  button->setEnabled(false);  // no disabled picture: the normal one greyed out
  shot = frame();
  const kv::Color4B grey = pixelAt(shot, 320, 600);
  // The normal picture has red 200, so a value below 100 shows that it was changed, and a value
  // above 0 that the button is still drawn.
  EXPECT_LT(grey.r, 100);
  EXPECT_GT(grey.r, 0);
}

}  // namespace
}  // namespace kvtest
