// The widget gallery rendered headless: every widget type is in it, its pictures load, the
// screen is saved for a look (build/ui-gallery.png), and the script commands work on it.
#include <fstream>
#include <set>
#include <sstream>

#include "UiTestSupport.h"
#include "engine/base/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "hosts/desktop/SceneScriptCommands.h"
#include "hosts/desktop/ScriptRunner.h"
#include "hosts/desktop/WidgetGallery.h"

namespace kvtest {
namespace {

// Swaps the widget gallery in as the running scene, runs one main loop pass and keeps what was
// logged meanwhile. One test then walks the node tree, reads the log and samples pixels of a
// rendered frame; the other drives the same scene through script commands and reads back the tree
// they write. The base SetUp has to come first, since it provides the director, and a skip there
// must end this SetUp too.
class GalleryTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    if (IsSkipped()) return;
    // Opened before the scene is built, so that messages from both its construction and the first
    // loop pass are caught. The capture ends with SetUp, hence the copy into logged.
    kv::LogCapture capture;
    director->replaceScene(kvdesk::WidgetGallery::scene().get());
    director->mainLoop();
    logged = capture.lines();
  }
  std::vector<std::string> logged;
};

void collectTypes(kv::Node* node, std::set<std::string>& types) {
  // The order of the casts matters: a node is recorded once, under the first type that matches. A
  // scroll view that is also a Layout must be tested before Layout, or "ScrollView" would never
  // reach the set.
  if (dynamic_cast<kv::ScrollView*>(node))
    types.insert("ScrollView");
  else if (dynamic_cast<kv::PageView*>(node))
    types.insert("PageView");
  else if (dynamic_cast<kv::Layout*>(node))
    types.insert("Layout");
  else if (dynamic_cast<kv::Button*>(node))
    types.insert("Button");
  else if (dynamic_cast<kv::ImageView*>(node))
    types.insert("ImageView");
  else if (dynamic_cast<kv::Text*>(node))
    types.insert("Text");
  else if (dynamic_cast<kv::Slider*>(node))
    types.insert("Slider");
  else if (dynamic_cast<kv::LoadingBar*>(node))
    types.insert("LoadingBar");
  // Children are visited whatever their parent matched, so widgets nested in a page or scroll view
  // count too. The set absorbs repeats.
  for (const kv::RefPtr<kv::Node>& child : node->getChildren())
    collectTypes(child.get(), types);
}

TEST_F(GalleryTest, ShowsEveryWidgetTypeWithItsPictures) {
  for (const std::string& line : logged)
    EXPECT_EQ(line.find("missing"), std::string::npos) << line;
  std::set<std::string> types;
  collectTypes(director->getRunningScene(), types);
  EXPECT_EQ(types, (std::set<std::string>{"Layout", "Button", "ImageView", "Text", "Slider",
                                          "LoadingBar", "ScrollView", "PageView"}));

  kv::Image shot = frame();
  // Saved ahead of the colour checks, so the picture is there to look at when one of them fails.
  ASSERT_TRUE(shot.saveToPng(std::string(KELVORIA_BINARY_DIR) + "/ui-gallery.png", false));
  // The title bar, the background, the slider's progress left of the thumb and its bar right.
  EXPECT_TRUE(colorNear(pixelAt(shot, 20, 1120), {61, 123, 217, 255}))
      << describe(pixelAt(shot, 20, 1120));
  EXPECT_TRUE(colorNear(pixelAt(shot, 620, 1000), {244, 246, 249, 255}));
  EXPECT_TRUE(colorNear(pixelAt(shot, 360, 650), {240, 138, 60, 255}))
      << describe(pixelAt(shot, 360, 650));
  EXPECT_TRUE(colorNear(pixelAt(shot, 590, 650), {213, 217, 223, 255}))
      << describe(pixelAt(shot, 590, 650));
  // Labels were filled from the string lookup.
  auto* gallery = director->getRunningScene()->getChildren().front().get();
  auto* title = kv::Widget::findByName(gallery, "lbl_gallery_title");
  // Covers both a name that wasn't found and a widget of another type, since dynamic_cast of null
  // is null. The static_cast below relies on it.
  ASSERT_NE(dynamic_cast<kv::Text*>(title), nullptr);
  EXPECT_EQ(static_cast<kv::Text*>(title)->getString(), "Widget gallery");
}

TEST_F(GalleryTest, ScriptTapAndTree) {
  kvdesk::ScriptRunner runner;
  kvdesk::registerSceneCommands(runner);
  auto* disabled = dynamic_cast<kv::Button*>(
      kvdesk::findVisibleWidget(director->getRunningScene(), "btn_disabled"));
  ASSERT_NE(disabled, nullptr);
  EXPECT_FALSE(disabled->isEnabled());
  std::string error;
  ASSERT_TRUE(runner.runText("tap btn_normal\n", "t", error)) << error;
  // It was disabled before the script ran, so the change shows that the tap reached btn_normal and
  // its handler acted.
  EXPECT_TRUE(disabled->isEnabled());

  // A name that is not there is a clear error naming it.
  EXPECT_FALSE(runner.runText("tap btn_nowhere\n", "t", error));
  EXPECT_NE(error.find("btn_nowhere"), std::string::npos) << error;
  // Hidden widgets cannot be tapped.
  disabled->setVisible(false);
  // The button is enabled by now, so being hidden is what makes this tap fail.
  EXPECT_FALSE(runner.runText("tap btn_disabled\n", "t", error));

  const std::string file = (tempDir / "tree.txt").string();
  ASSERT_TRUE(runner.runText("tree " + file + "\n", "t", error)) << error;
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Button name=\"btn_normal\" tag=-1"), std::string::npos);
  EXPECT_NE(text.str().find("Slider name=\"slider_demo\""), std::string::npos);
  // Depends on both earlier steps: the tap on btn_normal gave enabled=1 and setVisible(false) gave
  // visible=0. Writing the tree before either would change this text.
  EXPECT_NE(text.str().find("visible=0 enabled=1"), std::string::npos);  // the hidden button
  EXPECT_NE(text.str().find("Scene name=\"\""), std::string::npos);
}

}  // namespace
}  // namespace kvtest
