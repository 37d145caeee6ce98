// The bottom menu, the tool panels that follow the selection, the tool buttons, the brightness
// slider in both directions and the scroll indicator, all through real touches.
#include "editor/EditorTestSupport.h"

#include "core/screens/shop/ShopListScene.h"
#include "engine/base/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace kvtest {
namespace {

class EditSceneMenuTest : public EditorTest {
 protected:
  std::string normalPicture(const std::string& button) {
    auto* b = dynamic_cast<kv::Button*>(find(button));
    return b && b->getTextureNormal() ? b->getTextureNormal()->getPath() : "";
  }
  bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }
  std::string title() { return static_cast<kv::Text*>(find("lbl_title"))->getString(); }

  // On the canvas: only the face / only the rabbit ears / nothing.
  kv::Vec2 faceSpot() { return onScreen({425, 330}); }
  kv::Vec2 rabbitSpot() { return onScreen({455, 640}); }
  kv::Vec2 emptySpot() { return onScreen({60, 700}); }
  // One tap on the face selects it; the rabbit first makes sure the face was not selected
  // already, when the tap would open the face chooser.
  void selectFace(kv::Vec2 spot) {
    tapWorld(rabbitSpot());
    tapWorld(spot);
  }
};

struct MenuCase {
  std::string tap;  // button tapped, or "" for a call with `type`
  int type;
  int expectedMenu;
  bool panelShown;
  std::string title;
  bool canvasTouch;
  std::string bodyPicture, decoPicture;
};

TEST_F(EditSceneMenuTest, BottomMenuChoices) {
  START_EDITOR();
  const std::string bodyN = "btn_bottom_menu_body_normal.png",
                    bodyP = "btn_bottom_menu_body_push.png";
  const std::string decoN = "btn_bottom_menu_deco_normal.png",
                    decoP = "btn_bottom_menu_deco_push.png";
  const std::vector<MenuCase> cases = {
      {"btn_body", 1, 1, true, "Body", false, bodyP, decoN},
      {"btn_body", 1, 0, false, "Kelvoria", true, bodyN, decoN},  // pressing it again closes
      {"btn_deco", 2, 2, true, "Decorations", false, bodyN, decoP},
      {"btn_body", 1, 1, true, "Body", false, bodyP, decoN},  // switches straight over
      {"", 3, 3, false, "Kelvoria", true, bodyN, decoN},
      // Back from the shop over it, the editor takes canvas touches again.
      {"btn_shop", 4, 4, false, "Kelvoria", true, bodyN, decoN},
      {"", 5, 5, false, "Kelvoria", true, bodyN, decoN},
      {"", 0, 0, false, "Kelvoria", true, bodyN, decoN},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.tap + " " + std::to_string(c.type));
    if (c.tap.empty())
      editor->choiceBottomMenu(c.type);
    else
      run("tap " + c.tap + "\n");
    if (c.tap == "btn_shop") {
      // The shop opens over the editor; its back key returns to it.
      EXPECT_NE(ShopListScene::mImp, nullptr);
      run("back\nwait 0.1\n");
    }
    EXPECT_EQ(editor->getBottomMenu(), c.expectedMenu);
    EXPECT_EQ(shown("panel_top_menu"), c.panelShown);
    EXPECT_EQ(title(), c.title);
    EXPECT_EQ(canvas()->isTouchEnable(), c.canvasTouch);
    EXPECT_TRUE(endsWith(normalPicture("btn_body"), c.bodyPicture)) << normalPicture("btn_body");
    EXPECT_TRUE(endsWith(normalPicture("btn_deco"), c.decoPicture)) << normalPicture("btn_deco");
    EXPECT_TRUE(endsWith(normalPicture("btn_shop"), "btn_bottom_menu_shop_normal.png"));
    EXPECT_TRUE(endsWith(normalPicture("btn_save"), "btn_bottom_menu_save_normal.png"));
  }
  // A choice above 5 is only remembered.
  editor->choiceBottomMenu(9);
  EXPECT_EQ(editor->getBottomMenu(), 9);
  EXPECT_EQ(title(), "Kelvoria");
}

TEST_F(EditSceneMenuTest, HiddenMenuKeepsItsTabsUntilChoiceZero) {
  START_EDITOR();
  run("tap btn_body\n");
  auto* strip = static_cast<kv::ScrollView*>(find("sv_sub_menu"));
  strip->addChild(kv::Layout::create().get());  // a tab, as the body menu adds them
  const size_t tabs = strip->getChildrenCount();
  ASSERT_GE(tabs, 1u);
  editor->choiceBottomMenu(5);
  EXPECT_FALSE(shown("panel_top_menu"));
  EXPECT_EQ(strip->getChildrenCount(), tabs);
  editor->choiceBottomMenu(0);
  EXPECT_EQ(strip->getChildrenCount(), 0u);
}

TEST_F(EditSceneMenuTest, ShopAndSaveShowTheirPushedPicturesOnlyWhileTouched) {
  for (const char* name : {"shop", "save"}) {
    SCOPED_TRACE(name);
    START_EDITOR();
    const std::string button = std::string("btn_") + name;
    const std::string picture = std::string("btn_bottom_menu_") + name;
    kv::Rect box = worldBox(button);
    kv::Vec2 centre(box.midX(), box.midY());
    down(centre);
    EXPECT_TRUE(endsWith(normalPicture(button), picture + "_push.png"));
    // Sliding off and lifting cancels: back to normal, nothing chosen, nothing saved.
    kv::Vec2 off = frame({centre.x, 600});
    director->handleTouchesMove({0}, {off});
    director->mainLoop();
    director->handleTouchUp(0, off.x, off.y);
    director->mainLoop();
    EXPECT_TRUE(endsWith(normalPicture(button), picture + "_normal.png"));
    EXPECT_EQ(editor->getBottomMenu(), -1);
    EXPECT_TRUE(fs::is_empty(ZuGlobalVal::LOCAl_PATH + "sticker_gallery"));
    stop();
  }
}

TEST_F(EditSceneMenuTest, ToolPanelsFollowTheSelection) {
  START_EDITOR();
  struct Step {
    const char* what;
    kv::Vec2 spot;
    bool facePanel, itemPanel;
  };
  const std::vector<Step> steps = {
      {"item selected", rabbitSpot(), false, true},
      {"face selected after the item", faceSpot(), true, false},
      {"empty canvas after the face", emptySpot(), false, false},
      {"item selected from nothing", rabbitSpot(), false, true},
      {"empty canvas after the item", emptySpot(), false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    tapWorld(s.spot);
    EXPECT_EQ(shown("panel_face_editor"), s.facePanel);
    EXPECT_EQ(shown("panel_item_editor"), s.itemPanel);
  }
}

TEST_F(EditSceneMenuTest, EmptyTapLeavesThePanelOfTheOtherKind) {
  START_EDITOR();
  selectFace(faceSpot());
  ASSERT_TRUE(shown("panel_face_editor"));
  ASSERT_FALSE(shown("panel_item_editor"));
  // The item panel is shown by hand; a tap on nothing after a face leaves it alone.
  editor->showEditorPopup();
  static_cast<kv::Widget*>(find("panel_item_editor"))->setVisible(true);
  static_cast<kv::Widget*>(find("panel_item_editor"))->setEnabled(true);
  tapWorld(emptySpot());
  EXPECT_FALSE(shown("panel_face_editor"));
  EXPECT_TRUE(shown("panel_item_editor"));
}

TEST_F(EditSceneMenuTest, ItemToolButtons) {
  START_EDITOR();
  tapWorld(rabbitSpot());
  ASSERT_TRUE(shown("panel_item_editor"));
  ZuSprite* rabbit = items(5).at(0);
  int rabbitId = rabbit->getID();

  int facing = rabbit->getReverse();
  run("tap btn_edit_reverse\n");
  EXPECT_EQ(rabbit->getReverse(), -facing);

  run("tap btn_edit_copy\n");
  ASSERT_EQ(items(5).size(), 2u);
  ZuSprite* copy = items(5)[1];
  EXPECT_EQ(copy->getPosition(), kv::Vec2(400, 400));
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, copy->getID());

  run("tap btn_edit_del\n");
  ASSERT_EQ(items(5).size(), 1u);
  EXPECT_EQ(items(5)[0]->getID(), rabbitId);
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, -1);
  EXPECT_FALSE(shown("panel_item_editor"));

  tapWorld(rabbitSpot());
  run("tap btn_edit_close\n");
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, -1);
  EXPECT_FALSE(items(5)[0]->isSelected());
  EXPECT_FALSE(shown("panel_item_editor"));
}

TEST_F(EditSceneMenuTest, FaceToolButtons) {
  // A photo face (the stock face only moves, it does not mirror).
  EditorStart how;
  how.face = savedFace();
  START_EDITOR(how);
  tapWorld(emptySpot());
  tapWorld(onScreen({455, 420}));
  tapWorld(onScreen({430, 735}));
  ZuSprite* face = faces().at(0);
  ASSERT_EQ(ZuRenderManager::SEL_ITEM, face->getID());
  int facing = face->getReverse();
  run("tap btn_face_reverse\n");
  EXPECT_EQ(face->getReverse(), -facing);
  // The close button answers 30 points beyond its picture.
  kv::Rect box = worldBox("btn_face_close");
  tapWorld(kv::Vec2(box.midX(), box.maxY() + 25));
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, -1);
  EXPECT_FALSE(face->isSelected());
  EXPECT_FALSE(shown("panel_face_editor"));
}

TEST_F(EditSceneMenuTest, BrightnessSliderBothWays) {
  // A photo face carries the brightness shader.
  EditorStart how;
  how.face = savedFace();
  START_EDITOR(how);
  ZuSprite* face = faces().at(0);
  tapWorld(emptySpot());           // clears the selection the start made
  tapWorld(onScreen({455, 420}));  // the rabbit ears only
  tapWorld(onScreen({430, 735}));  // the face only, above the ears
  ASSERT_TRUE(shown("panel_face_editor"));

  auto* slider = static_cast<kv::Slider*>(find("slider_brightness"));
  kv::Rect bar = worldBox("slider_brightness");
  // A finger at 80 % of the bar sets the percent and the face's brightness.
  tapWorld(kv::Vec2(bar.origin.x + 0.8f * bar.size.width, bar.midY()));
  EXPECT_EQ(slider->getPercent(), 80);
  EXPECT_NEAR(face->getBrightness(), 0.3f, 1e-4);

  // The other way: a face reports its brightness when selected, and the slider follows.
  // Every percent comes back as it went in, though 0.8 - 0.5 is not exact in floats.
  for (int percent : {20, 53, 59, 80, 92, 93, 100, 0}) {
    slider->setPercent(50);
    face->setBrightness(percent);
    editor->setFaceProgress(face->getBrightness());
    EXPECT_EQ(slider->getPercent(), percent);
  }
}

TEST_F(EditSceneMenuTest, ScrollIndicatorFollowsTheGrid) {
  START_EDITOR();
  run("tap btn_body\n");
  auto* grid = static_cast<kv::ScrollView*>(find("sv_content"));
  auto* indicator = static_cast<kv::Slider*>(find("scrollbar"));
  // A grid twice as tall as its view, filled the way the menus fill it.
  kv::Size view = grid->getContentSize();
  kv::RefPtr<kv::Layout> rows = kv::Layout::create();
  rows->setContentSize(kv::Size(view.width, view.height * 2));
  grid->addChild(rows.get());
  grid->setInnerContainerSize(kv::Size(view.width, view.height * 2));
  grid->jumpToTop();
  EditSceneProbe(editor).setScrollRange(int(grid->getInnerContainerPosition().y));
  EXPECT_EQ(EditSceneProbe(editor).getScrollRange(), -int(view.height));
  EXPECT_EQ(indicator->getPercent(), 100);

  // Drag the grid up by a quarter of its range.
  kv::Rect box = worldBox("sv_content");
  kv::Vec2 from(box.midX(), box.midY() - 200);
  kv::Vec2 to(from.x, from.y + view.height / 4 + 10);
  down(from);
  kv::Vec2 f = frame(to);
  for (int i = 1; i <= 10; ++i) {
    kv::Vec2 step = frame({from.x, from.y + (to.y - from.y) * i / 10});
    director->handleTouchesMove({0}, {step});
    director->mainLoop();
  }
  director->handleTouchUp(0, f.x, f.y);
  float y = grid->getInnerContainerPosition().y;
  EXPECT_EQ(indicator->getPercent(),
            int(std::fabs(y / EditSceneProbe(editor).getScrollRange() * 100)));
  EXPECT_LT(indicator->getPercent(), 100);
  EXPECT_GT(indicator->getPercent(), 0);

  // The indicator stands upright along the grid's right edge, its top at the top.
  kv::Rect bar = worldBox("scrollbar");
  EXPECT_NEAR(bar.midX(), 637, 1);
  EXPECT_NEAR(bar.origin.y, box.origin.y + 25, 1);
  EXPECT_NEAR(bar.maxY(), box.maxY() - 25, 1);
  kv::Vec2 thumbTop =
      indicator->convertToWorldSpace(kv::Vec2(indicator->getContentSize().width, 4));
  EXPECT_GT(thumbTop.y, indicator->convertToWorldSpace(kv::Vec2(0, 4)).y);
}

TEST_F(EditSceneMenuTest, OptionsButtonClearsTheSelectionAndRegistersPushOncePerRun) {
  START_EDITOR();
  ZuGlobalVal::GCM = "";
  tapWorld(rabbitSpot());
  tapWorld(faceSpot());
  ASSERT_TRUE(shown("panel_face_editor"));
  run("tap btn_option\n");
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, -1);
  EXPECT_FALSE(faces().at(0)->isSelected());
  EXPECT_FALSE(shown("panel_face_editor"));
  EXPECT_EQ(ZuGlobalVal::GCM, "done");
  run("tap btn_option\nidle 2\n");
  EXPECT_EQ(count(hostLog(), "getPushID\t"), 1);
}

TEST_F(EditSceneMenuTest, SaveAndGalleryButtons) {
  START_EDITOR();
  tapWorld(rabbitSpot());  // a selection with its tool panel
  ASSERT_TRUE(shown("panel_item_editor"));
  run("tap btn_save\n");
  EXPECT_TRUE(shown("panel_item_editor"));  // back after the capture
  EXPECT_EQ(editor->getBottomMenu(), 5);
  EXPECT_FALSE(shown("panel_top_menu"));
  std::vector<fs::path> saved;
  for (auto& entry : fs::directory_iterator(ZuGlobalVal::LOCAl_PATH + "sticker_gallery"))
    saved.push_back(entry.path());
  ASSERT_EQ(saved.size(), 1u);
  std::vector<std::string> sent = commands();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[sent.size() - 2], "scan_image;" + saved[0].string());
  EXPECT_EQ(sent.back(),
            "show_detail_gallery;" + ZuGlobalVal::USER_CODE + ";" + ZuGlobalVal::NICK_NAME);
  // The picture shows the paper and the items only: no tool panel, no bar, no menu. Its
  // bottom rows (the tool panel's place) and top rows are white.
  kv::Image picture;
  ASSERT_TRUE(picture.initWithFile(saved[0].string()));
  EXPECT_EQ(picture.getWidth(), 800);
  int whiteRows = 0;
  for (int row :
       {0, 4, picture.getHeight() - 60, picture.getHeight() - 10, picture.getHeight() - 1}) {
    bool white = true;
    for (int x = 0; x < picture.getWidth(); x += 7) {
      const uint8_t* px = picture.getData() + (size_t(row) * picture.getWidth() + x) * 4;
      if (x < 560 && (px[0] < 250 || px[1] < 250 || px[2] < 250))
        white = false;  // watermark at the right
    }
    whiteRows += white;
  }
  EXPECT_EQ(whiteRows, 5);
  // The screen is as it was before the capture.
  EXPECT_FLOAT_EQ(editor->getPositionY(), 0);
  EXPECT_FLOAT_EQ(editor->getScale(), 1);

  run("tap btn_gallery\n");
  EXPECT_EQ(editor->getBottomMenu(), 3);
  EXPECT_EQ(commands().back(),
            "gallery;" + ZuGlobalVal::USER_CODE + ";" + ZuGlobalVal::NICK_NAME + ";aaa");
  fs::path shots = fs::path(KELVORIA_BINARY_DIR) / "editor-shots";
  fs::create_directories(shots);
  fs::copy_file(saved[0], shots / "saved_picture.png", fs::copy_options::overwrite_existing);
}

// Layout files are assets a later release may change: a widget one of them lacks is named in
// the log, and the screen goes on without it through the menus, their tabs and the options.
TEST_F(EditSceneMenuTest, AWidgetMissingFromALayoutIsLoggedNotFatal) {
  struct Case {
    std::string layout, widget, script;
  };
  const std::vector<Case> cases = {
      {"editor/editor.ExportJson", "sv_sub_menu", "tap btn_deco\ntap btn_body\ntap btn_deco\n"},
      {"editor/editor.ExportJson", "sv_content", "tap btn_body\ntap btn_deco\ntap btn_deco\n"},
      {"editor/editor.ExportJson", "panel_top_menu", "tap btn_deco\ntap btn_body\n"},
      {"editor/editor.ExportJson", "scrollbar", "tap btn_deco\ntap tab_5\n"},
      {"editor/editor.ExportJson", "panel_editor", "tap btn_body\ntap btn_body\n"},
      {"editor/editor.ExportJson", "lbl_title", "tap btn_deco\ntap btn_body\n"},
      {"option_menu/option_menu.ExportJson", "btn_close", "tap btn_option\nwait 0.2\n"},
  };
  const fs::path assets = root / "assets";
  fs::copy(fs::path(KELVORIA_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout + " without " + c.widget);
    const fs::path layout = assets / c.layout;
    fs::copy_file(fs::path(KELVORIA_SOURCE_DIR) / "assets" / c.layout, layout,
                  fs::copy_options::overwrite_existing);
    std::string text;
    {
      std::ifstream in(layout);
      text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string named = "\"name\": \"" + c.widget + "\"";
    const size_t at = text.find(named);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, named.size(), "\"name\": \"renamed_" + c.widget + "\"");
    std::ofstream(layout, std::ios::trunc) << text;

    kv::LogCapture log;
    assetRoot = assets.string();
    START_EDITOR();
    run(c.script);
    EXPECT_TRUE(log.contains("layout " + c.layout + ": widget " + c.widget + " missing"));
    EXPECT_EQ(EditScene::mImp, editor);
    run("back\nwait 0.2\n");
  }
}

}  // namespace
}  // namespace kvtest
