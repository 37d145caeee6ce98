// Starting the editor: the default picture and the face, the adjustments to the screen height,
// the host commands it sends, the floating setting, and the help overlay shown only once.
#include <algorithm>
#include <map>

#include "editor/EditorTestSupport.h"

#include "support/HeadlessTestSupport.h"

#include "core/screens/editor/EditHelpPopUp.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace kvtest {
namespace {

class EditSceneStartTest : public EditorTest {};

struct HeightCase {
  int frameWidth, frameHeight;
  int surplus;  // in design points: wider frames scale by width / 640 first
};

TEST_F(EditSceneStartTest, StockFaceDefaultItemsAndHeightAdjustments) {
  const HeightCase cases[] = {
      {640, 1136, 0},
      {640, 960, -176},
      {640, 1280, 144},
      // 1280 / 1.125 and 1920 / 1.6875 are both 1137.8 points: 1 point more, not 144 or 784.
      {720, 1280, 1},
      {1080, 1920, 1},
  };
  for (HeightCase c : cases) {
    SCOPED_TRACE(std::to_string(c.frameWidth) + "x" + std::to_string(c.frameHeight));
    EditorStart how;
    how.frameWidth = c.frameWidth;
    how.frameHeight = c.frameHeight;
    START_EDITOR(how);
    const int h = c.surplus;
    EXPECT_EQ(EditSceneProbe(editor).getHeightSurplus(), h);
    EXPECT_FLOAT_EQ(editor->getPositionY(), float(h));

    // The default body, the rabbit ears and the stock face, lowered by H / 2.
    ASSERT_EQ(items(1).size(), 1u);
    EXPECT_EQ(items(1)[0]->getPosition(), kv::Vec2(450, float(400 - h / 2)));
    ASSERT_EQ(items(5).size(), 1u);
    EXPECT_EQ(items(5)[0]->getPosition(), kv::Vec2(455, float(550 - h / 2)));
    ASSERT_EQ(faces().size(), 1u);
    EXPECT_EQ(faces()[0]->getPosition(), kv::Vec2(425, float(400 - h / 2)));
    EXPECT_EQ(faces()[0]->getFaceNo(), "1");
    EXPECT_FALSE(faces()[0]->hasShader());
    EXPECT_EQ(ZuRenderManager::SEL_ITEM, -1);

    // The bottom menu and both tool panels keep to the bottom edge of the screen; the grid
    // keeps its top under the tab strip and its bottom over the bottom menu.
    EXPECT_FLOAT_EQ(worldBox("panel_bottom").origin.y, 0);
    EXPECT_FLOAT_EQ(worldBox("panel_item_editor").origin.y, 100);
    EXPECT_FLOAT_EQ(worldBox("panel_face_editor").origin.y, 100);
    EXPECT_FLOAT_EQ(find("sv_content")->getContentSize().height, float(885 + h));
    EXPECT_FLOAT_EQ(worldBox("sv_content").origin.y, 100);
    EXPECT_FLOAT_EQ(worldBox("sv_content").maxY(), float(985 + h));
    // The top bar meets the top edge also where H leaves part of a point (1137.8 points high).
    const float top = director->getVisibleSize().height;
    EXPECT_FLOAT_EQ(worldBox("panel_top_bar").maxY(), top);
    EXPECT_EQ(find("scrollbar")->getContentSize(), kv::Size(float(885 + h - 50), 8));
    // The screen's background, the paper and the item menu reach down to the bottom menu
    // whatever the height; the tab strip keeps its place under the top bar.
    EXPECT_FLOAT_EQ(worldBox("panel_root").origin.y, 0);
    EXPECT_FLOAT_EQ(worldBox("panel_root").maxY(), top);
    // The paper lies below and above the opaque canvas, never under it.
    EXPECT_FLOAT_EQ(worldBox("panel_paper").origin.y, float(100 + std::min(h, 0)));
    EXPECT_FLOAT_EQ(worldBox("panel_paper").maxY(), float(260 + h));
    EXPECT_FLOAT_EQ(worldBox("panel_paper_top").origin.y, float(900 + h));
    EXPECT_FLOAT_EQ(worldBox("panel_paper_top").maxY(), float(1056 + h));
    EXPECT_FLOAT_EQ(worldBox("panel_top_menu").origin.y, 100);
    EXPECT_FLOAT_EQ(worldBox("panel_top_menu").maxY(), float(1056 + h));
    EXPECT_FLOAT_EQ(worldBox("sv_sub_menu").maxY(), float(1056 + h));

    // The canvas panel's world place, which the items map touches with.
    kv::Rect panel = worldBox("panel_editor");
    EXPECT_FLOAT_EQ(ZuGlobalVal::PANEL_X, panel.origin.x);
    EXPECT_FLOAT_EQ(ZuGlobalVal::PANEL_Y, panel.origin.y);
    EXPECT_FLOAT_EQ(panel.origin.y, float(260 + h));

    // Both tool panels start disabled and hidden, the item menu too.
    EXPECT_FALSE(shown("panel_item_editor"));
    EXPECT_FALSE(shown("panel_face_editor"));
    EXPECT_FALSE(shown("panel_top_menu"));
    EXPECT_EQ(editor->getBottomMenu(), -1);
    EXPECT_FALSE(EditSceneProbe(editor).isBackPressed());
    EXPECT_FALSE(EditSceneProbe(editor).isPhotoFace());
    EXPECT_EQ(EditSceneProbe(editor).getFaceSource(), 0);
    EXPECT_EQ(static_cast<kv::Slider*>(find("slider_brightness"))->getPercent(), 50);
    EXPECT_EQ(static_cast<kv::Text*>(find("lbl_title"))->getString(), "Kelvoria");
    EXPECT_TRUE(canvas()->isTouchEnable());

    std::vector<std::string> sent = commands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0],
              "floating_on;" + ZuGlobalVal::USER_CODE + ";" + ZuGlobalVal::NICK_NAME + ";aaa");
    EXPECT_EQ(sent[1], "fullad;00");
    stop();
    std::filesystem::remove(hostLogPath());
  }
}

TEST_F(EditSceneStartTest, WholeCanvasLiesInTheTouchBandUncovered) {
  START_EDITOR();
  kv::Rect panel = worldBox("panel_editor");
  EXPECT_GE(panel.origin.y, ZuRenderManager::kTouchBandBottom);
  EXPECT_LE(panel.origin.y + 640, ZuRenderManager::kTouchBandTop);
  // A finger anywhere on the canvas reaches the canvas, not a widget.
  for (float y = panel.origin.y + 1; y < panel.origin.y + 640; y += 40)
    for (float x = 1; x < 640; x += 40)
      EXPECT_EQ(EditSceneProbe(editor).getUILayer()->widgetAt(kv::Vec2(x, y)), nullptr)
          << x << "," << y;
}

TEST_F(EditSceneStartTest, SavedFaceIsPlacedSelectedAtItsPlace) {
  std::string saved = savedFace();
  EditorStart how;
  how.face = saved;
  START_EDITOR(how);
  ASSERT_EQ(faces().size(), 1u);
  ZuSprite* face = faces()[0];
  EXPECT_EQ(face->getPath(), saved);
  EXPECT_EQ(face->getPosition(), kv::Vec2(430, 600));
  EXPECT_EQ(face->getFaceNo(), "1");
  EXPECT_TRUE(face->hasShader());
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, face->getID());
  // Even a saved photo starts with the short face popup.
  EXPECT_FALSE(EditSceneProbe(editor).isPhotoFace());
}

TEST_F(EditSceneStartTest, FloatingSettingPicksTheCommand) {
  data();
  std::filesystem::create_directories(data());
  {
    kv::Settings::getInstance()->setFilePath((data() / "settings.kv").string());
    kv::Settings::getInstance()->setBoolForKey("floating", true);
    kv::Settings::getInstance()->flush();
    kv::Settings::destroyInstance();
  }
  START_EDITOR();
  EXPECT_TRUE(OptionPopUpScene::m_is_no_floating);
  EXPECT_EQ(commands().at(0),
            "floating_off;" + ZuGlobalVal::USER_CODE + ";" + ZuGlobalVal::NICK_NAME + ";aaa");
}

TEST_F(EditSceneStartTest, HelpOverlayOnlyOnTheFirstStart) {
  EditorStart first;
  first.helpSeen = false;
  START_EDITOR(first);
  auto* help = dynamic_cast<EditHelpPopUp*>(editor->getChildByTag(EditScene::kPopUpTag));
  ASSERT_NE(help, nullptr);
  EXPECT_FALSE(canvas()->isTouchEnable());
  // A finger on the canvas area lands on the overlay, not on the canvas or the editor.
  kv::Vec2 onCanvas = onScreen({425, 330});
  EXPECT_EQ(EditSceneProbe(editor).getUILayer()->widgetAt(onCanvas), nullptr);
  EXPECT_NE(help->getUILayer()->widgetAt(onCanvas), nullptr);
  // Closing it gives the canvas its touches back 0.1 s later.
  run("tap btn_close\n");
  EXPECT_EQ(editor->getChildByTag(EditScene::kPopUpTag), nullptr);
  frames(0.1);
  EXPECT_TRUE(canvas()->isTouchEnable());

  // The second start on the same storage: no overlay.
  EditorStart second;
  second.helpSeen = false;
  START_EDITOR(second);
  EXPECT_EQ(editor->getChildByTag(EditScene::kPopUpTag), nullptr);
  EXPECT_TRUE(canvas()->isTouchEnable());
}

struct HelpCase {
  std::string lang;
  std::string panel;
};

TEST_F(EditSceneStartTest, HelpOverlayShowsTheLanguagePanelSizedToTheScreen) {
  const std::vector<HelpCase> cases = {{"KO", "panel_help"},    {"JA", "panel_help_jp"},
                                       {"ZH", "panel_help_zh"}, {"EN", "panel_help_en"},
                                       {"FR", "panel_help_en"}, {"", "panel_help_en"}};
  const std::vector<std::string> panels = {"panel_help", "panel_help_en", "panel_help_jp",
                                           "panel_help_zh"};
  // Each panel's first page; only the shown panel's pages are loaded at all.
  const std::map<std::string, std::string> firstPage = {{"panel_help", "img_help_1_ko"},
                                                        {"panel_help_en", "img_help_1_en"},
                                                        {"panel_help_jp", "img_help_1_jp"},
                                                        {"panel_help_zh", "img_help_1_zh"}};
  for (int frameHeight : {1136, 960}) {
    for (const HelpCase& c : cases) {
      SCOPED_TRACE(c.lang + " " + std::to_string(frameHeight));
      EditorStart how;
      how.frameHeight = frameHeight;
      how.helpSeen = false;
      START_EDITOR(how);
      // The host's language is read at start; the overlay reads the global value.
      ZuGlobalVal::LANGUAGE = c.lang;
      kv::RefPtr<EditHelpPopUp> help = EditHelpPopUp::create();
      ASSERT_TRUE(help);
      for (const std::string& name : panels) {
        kv::Widget* panel = help->getUILayer()->findByName(name);
        ASSERT_NE(panel, nullptr) << name;
        EXPECT_EQ(panel->isVisible(), name == c.panel) << name;
        EXPECT_EQ(kv::Widget::findByName(panel, firstPage.at(name)) != nullptr, name == c.panel)
            << name;
        if (name == c.panel) {
          EXPECT_EQ(panel->getContentSize(),
                    kv::Size(640, float(1048 + EditSceneProbe(editor).getHeightSurplus())));
        }
      }
      stop();
      std::filesystem::remove_all(data());
    }
  }
}

// Rows of the picture that are black from edge to edge: the screen left undrawn there.
int blackRows(const kv::Image& image) {
  int rows = 0;
  for (int y = 0; y < image.getHeight(); ++y) {
    bool black = true;
    for (int x = 0; x < image.getWidth() && black; ++x)
      black = nearRgb(pixelAt(image, x, y), kv::Color4B(0, 0, 0, 255), 12);
    rows += black;
  }
  return rows;
}

TEST_F(EditSceneStartTest, EveryScreenSizeIsDrawnToTheEdges) {
  struct State {
    const char* name;
    const char* script;  // from the editor as the previous state left it
  };
  const State states[] = {
      {"editor", ""},
      {"body menu", "tap btn_body\nwait 0.3\n"},
      {"decoration menu", "tap btn_deco\nwait 0.3\n"},
      // The first back only closes the menu; the next one shows the Kakao popup over the
      // dimmed editor.
      {"kakao popup", "back\nwait 0.1\nback\nwait 0.3\n"},
  };
  for (auto [width, height] :
       {std::pair{640, 960}, {640, 1136}, {640, 1280}, {720, 1280}, {1080, 1920}}) {
    EditorStart how;
    how.frameWidth = width;
    how.frameHeight = height;
    START_EDITOR(how);
    frames(0.3);
    for (const State& state : states) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " " + state.name);
      run(state.script);
      EXPECT_EQ(blackRows(screen()), 0);
    }
    stop();
    std::filesystem::remove_all(data());
  }
}

// A help page's slot: the picture the overlay shows for a language at each page.
struct HelpPageCase {
  const char* lang;
  const char* panel;
  const char* suffix;
};

// A first start (the help overlay shows) on a frame of that size, in that language.
EditorStart firstStart(int width, int height, const char* lang) {
  EditorStart how;
  how.frameWidth = width;
  how.frameHeight = height;
  how.lang = lang;
  how.helpSeen = false;
  return how;
}

TEST_F(EditSceneStartTest, EveryHelpPageShowsWholeAndAloneOnEverySize) {
  const HelpPageCase languages[] = {{"KO", "panel_help", "ko"},
                                    {"EN", "panel_help_en", "en"},
                                    {"ZH", "panel_help_zh", "zh"},
                                    {"JA", "panel_help_jp", "jp"}};
  constexpr int kPages = 5;
  constexpr float kSlack = 0.5f;  // points of rounding
  for (auto [width, height] :
       {std::pair{640, 960}, {640, 1136}, {640, 1280}, {720, 1280}, {1080, 1920}}) {
    for (const HelpPageCase& c : languages) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " " + c.lang);
      START_EDITOR(firstStart(width, height, c.lang));
      frames(0.2);
      ASSERT_TRUE(shown(c.panel));
      const kv::Rect view = worldBox(c.panel);
      // The panel fills the screen under the overlay's top bar.
      EXPECT_NEAR(view.origin.y, 0, kSlack);
      EXPECT_NEAR(view.maxY(), worldBox("panel_top").origin.y, kSlack);
      // Turned by whole panel widths, page N fills the view alone: it lies wholly inside the
      // view and its neighbours wholly outside.
      for (int page = 1; page <= kPages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const std::string name = "img_help_" + std::to_string(page) + "_" + c.suffix;
        kv::Rect box = worldBox(name);
        ASSERT_GT(box.size.height, 0) << name;
        box.origin.x -= (page - 1) * view.size.width;
        EXPECT_GE(box.origin.x, view.origin.x - kSlack);
        EXPECT_LE(box.maxX(), view.maxX() + kSlack);
        EXPECT_GE(box.origin.y, view.origin.y - kSlack);
        EXPECT_LE(box.maxY(), view.maxY() + kSlack);
        // Wide enough to read: the picture fills the width or the height of the view.
        EXPECT_TRUE(box.size.width >= view.size.width - 1 ||
                    box.size.height >= view.size.height - 1);
        if (page < kPages) {
          kv::Rect next = worldBox("img_help_" + std::to_string(page + 1) + "_" + c.suffix);
          next.origin.x -= (page - 1) * view.size.width;
          EXPECT_GE(next.origin.x, view.maxX() - kSlack);
        }
      }
      stop();
      std::filesystem::remove_all(data());
    }
  }
}

// The help overlay turns its pages through the real touch path: a swipe sideways turns one
// page and the view settles on whole pages; a short drag and a vertical one leave the page as it
// was; the page dots drawn in each picture show the page, read from the screen.
TEST_F(EditSceneStartTest, HelpOverlaySwipesTurnOnePageAndTheDotsFollow) {
  struct Gesture {
    const char* what;
    float dx, dy;  // points the finger travels, in a few steps
    int page;      // shown afterwards, from 0
  };
  const Gesture gestures[] = {
      {"a swipe to the left", -100, 0, 1},         {"a short drag", -30, 0, 1},
      {"a long drag: still one page", -500, 0, 2}, {"a vertical drag", 0, -400, 2},
      {"a swipe to the right", 90, 10, 1},         {"back to the first", 300, 0, 0},
      {"nothing before the first", 200, 0, 0},
  };
  // The dots in the 640 x 960 pictures: centres 24 apart from (490, 92), from the top.
  constexpr int kDots = 5;
  auto dot = [](int k) { return kv::Vec2(490 + 24.0f * k, 960 - 92); };
  struct Start {
    int width, height;
    HelpPageCase c;
  };
  const Start starts[] = {{640, 960, {"KO", "panel_help", "ko"}},
                          {640, 960, {"JA", "panel_help_jp", "jp"}},
                          {1080, 1920, {"EN", "panel_help_en", "en"}}};
  for (const auto& [width, height, c] : starts) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " " + c.lang);
    START_EDITOR(firstStart(width, height, c.lang));
    frames(0.2);
    auto* pages = dynamic_cast<kv::PageView*>(find(c.panel));
    ASSERT_NE(pages, nullptr);
    const float pageWidth = pages->getContentSize().width;
    const kv::Rect view = worldBox(c.panel);
    for (const Gesture& g : gestures) {
      SCOPED_TRACE(g.what);
      const kv::Vec2 start(view.midX(), view.midY());
      down(start);
      for (int step = 1; step <= 4; ++step)
        fingers.move(0, start + kv::Vec2(g.dx, g.dy) * (step / 4.0f));
      up(start + kv::Vec2(g.dx, g.dy));
      frames(0.3);  // a whole page's turn takes 0.21 s
      EXPECT_FALSE(pages->isTurning());
      EXPECT_EQ(pages->getCurPageIndex(), g.page);
      EXPECT_FLOAT_EQ(pages->getPagesOffset(), -pageWidth * g.page) << "on a whole page";
      // The picture of the page shown marks its own dot; the others are grey.
      kv::Widget* picture =
          find("img_help_" + std::to_string(g.page + 1) + "_" + std::string(c.suffix));
      ASSERT_NE(picture, nullptr);
      const kv::Image shot = screen();
      for (int k = 0; k < kDots; ++k) {
        // Screen pixels, counted from the bottom as the world's points are.
        const kv::Vec2 at = picture->convertToWorldSpace(dot(k)) * (float(width) / 640);
        const kv::Color4B p = pixelAt(shot, int(at.x), int(at.y));
        if (k == g.page)
          EXPECT_LT(p.g, 170) << "dot " << k << " is the page's pink";
        else
          EXPECT_GT(p.g, 195) << "dot " << k << " is grey";
      }
    }
    stop();
    std::filesystem::remove_all(data());
  }
}

TEST_F(EditSceneStartTest, LeavingAndEnteringSwitchTheCanvas) {
  START_EDITOR();
  // A screen pushed over the editor (the shop) stills the canvas; popping back wakes it.
  director->pushScene(kv::Scene::create().get());
  director->mainLoop();
  EXPECT_FALSE(canvas()->isTouchEnable());
  EditScene::mImp = nullptr;
  director->popScene();
  director->mainLoop();
  EXPECT_EQ(EditScene::mImp, editor);
  EXPECT_TRUE(canvas()->isTouchEnable());
  // Not while an item menu still covers the canvas.
  run("tap btn_body\n");
  director->pushScene(kv::Scene::create().get());
  director->mainLoop();
  director->popScene();
  director->mainLoop();
  EXPECT_FALSE(canvas()->isTouchEnable());
}

TEST_F(EditSceneStartTest, TouchSwitchingWaitsATenthOfASecond) {
  START_EDITOR();
  editor->disableTouch();
  frames(0.05);
  EXPECT_TRUE(canvas()->isTouchEnable());
  frames(0.06);
  EXPECT_FALSE(canvas()->isTouchEnable());
  editor->enableRenderTouch();
  frames(0.05);
  EXPECT_FALSE(canvas()->isTouchEnable());
  frames(0.06);
  EXPECT_TRUE(canvas()->isTouchEnable());
}

TEST_F(EditSceneStartTest, BackKeyClosesTheHelpOverlay) {
  EditorStart how;
  how.helpSeen = false;
  START_EDITOR(how);
  run("back\n");  // the first press only resets the bottom menu
  ASSERT_NE(editor->getChildByTag(EditScene::kPopUpTag), nullptr);
  EXPECT_TRUE(canvas()->isTouchEnable());  // choice 0 switches the canvas on
  canvas()->setTouchEnable(false);
  run("back\n");
  EXPECT_EQ(editor->getChildByTag(EditScene::kPopUpTag), nullptr);
  EXPECT_FALSE(canvas()->isTouchEnable());
  frames(0.1);
  EXPECT_TRUE(canvas()->isTouchEnable());
  EXPECT_EQ(toasts(), 0);
}

}  // namespace
}  // namespace kvtest
