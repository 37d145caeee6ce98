// Undo and redo of the canvas: every kind of edit through the real touch path, compared as
// canvas states (and once as a picture), one step per gesture, the 50-step bound, redo steps
// dropped by a new edit, the buttons' enabled states and keys, gestures whose fingers come and
// go without the item jumping, animated stickers that play on without making steps, the face
// chooser following the restored face, and the slider where brightness cannot show.
#include <functional>

#include "core/canvas/CanvasHistory.h"
#include "core/canvas/GIFSprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "menus/MenusTestSupport.h"

namespace kvtest {
namespace {

class EditSceneUndoTest : public MenusTest {
 protected:
  kv::Vec2 rabbitSpot() { return onScreen({455, 640}); }
  kv::Vec2 emptySpot() { return onScreen({60, 700}); }
  ZuSprite* rabbit() { return items(5).at(0); }
  CanvasState state() { return canvas()->captureState(); }
  size_t undoSteps() { return editor->getCanvasHistory().undoSteps(); }
  bool enabled(const std::string& name) {
    kv::Widget* w = find(name);
    return w && w->isEnabled();
  }

  void fingerDown(int id, kv::Vec2 world) {
    kv::Vec2 f = frame(world);
    director->handleTouchDown(id, f.x, f.y);
    director->mainLoop();
  }
  void fingerUp(int id, kv::Vec2 world) {
    kv::Vec2 f = frame(world);
    director->handleTouchUp(id, f.x, f.y);
    director->mainLoop();
  }
  void fingerMove(int id, kv::Vec2 world) {
    director->handleTouchesMove({id}, {frame(world)});
    director->mainLoop();
  }
  void drag(kv::Vec2 from, kv::Vec2 to) {
    fingerDown(0, from);
    fingerMove(0, (from + to) * 0.5f);
    fingerMove(0, to);
    fingerUp(0, to);
  }
  // Selects the rabbit ears (the first finger down on them selects, the tap keeps it).
  void selectRabbit() {
    tapWorld(emptySpot());
    tapWorld(rabbitSpot());
    ASSERT_EQ(ZuRenderManager::SEL_ITEM, rabbit()->getID());
  }
  // The first grid sticker of the open menu's tab that is animated (a GIF) or still.
  void tapSticker(const std::string& tab, bool animated = false) {
    tapTab(tab);
    run("wait 0.2\n");
    const EDITOR_ITEM* item = record(tab);
    ASSERT_NE(item, nullptr);
    size_t index = 0;
    while (index < item->m_item_paths.size() && isGif(item->m_item_paths[index]) != animated)
      ++index;
    ASSERT_LT(index, item->m_item_paths.size());
    run("tap item_" + std::to_string(index) + "\n");
  }
  // The rows of the paper band (everything between the title bar and the bottom menu).
  std::vector<uint8_t> paperBand() {
    kv::Image shot = screen();
    const size_t row = size_t(shot.getWidth()) * 4;
    const uint8_t* top = shot.getData() + 80 * row;  // below the 80-point title bar
    return std::vector<uint8_t>(top, top + 956 * row);
  }
};

struct EditCase {
  const char* name;
  bool photoFace;                 // starts with a photo face (brightness) instead of the stock face
  std::function<void()> prepare;  // selection only: no step
  std::function<void()> edit;     // exactly one step
};

TEST_F(EditSceneUndoTest, EveryKindOfEditIsOneStepUndoneAndRedoneExactly) {
  auto selectIt = [this] { selectRabbit(); };
  auto selectFace = [this] {
    selectRabbit();
    tapWorld(onScreen({430, 735}));  // the photo face above the ears
    ASSERT_EQ(ZuRenderManager::SEL_ITEM, faces().at(0)->getID());
  };
  auto nothing = [] {};
  const std::vector<EditCase> cases = {
      {"drag", false, nothing,
       [this] {
         tapWorld(emptySpot());
         drag(rabbitSpot(), rabbitSpot() + kv::Vec2(60, -40));
       }},
      {"turn and scale", false, selectIt,
       [this] {
         kv::Vec2 a = rabbitSpot(), b = a + kv::Vec2(100, 0);
         fingerDown(0, a);
         fingerDown(1, b);
         for (int i = 1; i <= 4; ++i)
           fingerMove(1, b + kv::Vec2(20.0f * i, 15.0f * i));
         fingerUp(1, b + kv::Vec2(80, 60));
         fingerUp(0, a);
       }},
      {"mirror", false, selectIt, [this] { run("tap btn_edit_reverse\n"); }},
      {"copy", false, selectIt, [this] { run("tap btn_edit_copy\n"); }},
      {"delete", false, selectIt, [this] { run("tap btn_edit_del\n"); }},
      {"brightness slider drag", true, selectFace,
       [this] {
         kv::Rect bar = worldBox("slider_brightness");
         auto at = [&](float f) { return kv::Vec2(bar.origin.x + f * bar.size.width, bar.midY()); };
         fingerDown(0, at(0.6f));
         fingerMove(0, at(0.7f));
         fingerMove(0, at(0.9f));
         fingerUp(0, at(0.9f));
         EXPECT_NEAR(faces().at(0)->getBrightness(), 0.4f, 1e-4);
       }},
      {"body placed", false, nothing,
       [this] {
         run("tap btn_body\n");
         tapSticker("tab_animal");
       }},
      {"decoration placed", false, nothing,
       [this] {
         run("tap btn_deco\n");
         tapSticker("tab_6");
       }},
      {"face replaced", false,
       [this] {
         tapWorld(emptySpot());
         tapWorld(onScreen({425, 330}));  // selects the stock face
         tapWorld(onScreen({425, 330}));  // and the double tap opens the chooser
         ASSERT_NE(EditSceneProbe(editor).getFacePopUp(), nullptr);
       },
       [this] {
         run("tap btn_camera\n");
         run("photo " + std::string(KELVORIA_SOURCE_DIR) + "/assets/default/main_face.png\n" +
             "idle\nwait 0.2\n");
       }},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditorStart how;
    if (c.photoFace) how.face = savedFace();
    START_EDITOR(how);
    installDefaultPackage();
    EXPECT_FALSE(enabled("btn_undo"));
    EXPECT_FALSE(enabled("btn_redo"));
    c.prepare();
    if (HasFatalFailure()) return;
    ASSERT_EQ(undoSteps(), 0u) << "selecting is no edit";
    const CanvasState before = state();
    c.edit();
    if (HasFatalFailure()) return;
    const CanvasState after = state();
    ASSERT_FALSE(after == before) << "the edit changed nothing";
    EXPECT_EQ(undoSteps(), 1u) << "one step per edit";
    EXPECT_TRUE(enabled("btn_undo"));
    EXPECT_FALSE(enabled("btn_redo"));
    const std::vector<std::string> told = commands();

    run("tap btn_undo\n");
    EXPECT_TRUE(state() == before);
    EXPECT_EQ(ZuRenderManager::SEL_ITEM, -1);
    for (const ZuSprite* item : canvas()->getItems())
      EXPECT_FALSE(item->isSelected());
    EXPECT_FALSE(shown("panel_item_editor"));
    EXPECT_FALSE(shown("panel_face_editor"));
    EXPECT_FALSE(enabled("btn_undo"));
    EXPECT_TRUE(enabled("btn_redo"));

    run("tap btn_redo\n");
    EXPECT_TRUE(state() == after);
    EXPECT_TRUE(enabled("btn_undo"));
    EXPECT_FALSE(enabled("btn_redo"));
    EXPECT_EQ(commands(), told) << "restoring tells the host nothing";
  }
}

TEST_F(EditSceneUndoTest, UndoShowsTheCanvasAsItWasAndRestoredItemsWorkOn) {
  START_EDITOR();
  tapWorld(emptySpot());
  const std::vector<uint8_t> was = paperBand();
  const int rabbitId = rabbit()->getID();
  kv::Texture2D* picture = rabbit()->getTexture();
  drag(rabbitSpot(), rabbitSpot() + kv::Vec2(-80, 50));
  ASSERT_NE(paperBand(), was);
  run("tap btn_undo\n");
  EXPECT_EQ(paperBand(), was);
  // The same item again: its id and its very picture, not one read anew.
  EXPECT_EQ(rabbit()->getID(), rabbitId);
  EXPECT_EQ(rabbit()->getTexture(), picture);
  // It takes touches like before, and the drag is a new step that drops the redo.
  const kv::Vec2 place = rabbit()->getPosition();
  drag(rabbitSpot(), rabbitSpot() + kv::Vec2(40, 0));
  EXPECT_EQ(rabbit()->getPosition(), place +
                                         canvas()->toCanvasUnits(rabbitSpot() + kv::Vec2(40, 0)) -
                                         canvas()->toCanvasUnits(rabbitSpot()));
  EXPECT_FALSE(enabled("btn_redo"));
}

TEST_F(EditSceneUndoTest, AnAnimatedStickerComesBackPlaying) {
  START_EDITOR();
  installDefaultPackage();
  run("tap btn_deco\n");
  tapSticker("tab_6", true);
  if (HasFatalFailure()) return;
  ZuSprite* sticker = canvas()->getItems().back().get();
  for (const auto& item : canvas()->getItems())
    if (item->getGifPlayer()) sticker = item.get();
  ASSERT_NE(sticker->getGifPlayer(), nullptr);
  GIFSprite* player = sticker->getGifPlayer();
  const int id = sticker->getID();
  canvas()->allDisableBox();
  ZuRenderManager::SEL_ITEM = -1;
  tapWorld(onScreen(sticker->getPosition()));
  ASSERT_EQ(ZuRenderManager::SEL_ITEM, id);
  run("tap btn_edit_del\ntap btn_undo\n");
  ZuSprite* back = canvas()->findItem(id);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->getGifPlayer(), player) << "the same player, not a file decoded again";
  EXPECT_EQ(back->getTexture(), player->getTexture());
  const int shown = player->getShownFrame();
  frames(0.3);
  EXPECT_EQ(player->getShownFrame(), (shown + 1) % player->getFrameCount()) << "it plays on";
}

// Animated stickers go on playing between edits, which is no edit: with two of them on the
// canvas a tap on empty paper records nothing, and each undo undoes exactly one edit.
TEST_F(EditSceneUndoTest, AnimatedStickersPlayingAreNoEdit) {
  START_EDITOR();
  installDefaultPackage();
  for (int i = 0; i < 2; ++i) {
    run("tap btn_deco\n");
    tapSticker("tab_6", true);
    if (HasFatalFailure()) return;
  }
  std::vector<GIFSprite*> players;
  for (const auto& item : canvas()->getItems())
    if (item->getGifPlayer()) players.push_back(item->getGifPlayer());
  ASSERT_EQ(players.size(), 2u);
  ASSERT_GT(players[0]->getFrameCount(), 1);
  // Waits until the players have shown another frame than now.
  auto playOn = [&] {
    const int shown = players[0]->getShownFrame();
    frames(GIFSprite::kFrameInterval + 0.05);
    ASSERT_NE(players[0]->getShownFrame(), shown);
  };
  EXPECT_EQ(undoSteps(), 2u);
  for (int i = 0; i < 3; ++i) {
    playOn();
    tapWorld(emptySpot());
  }
  EXPECT_EQ(undoSteps(), 2u) << "a tap is no edit";

  const CanvasState placed = state();
  drag(rabbitSpot(), rabbitSpot() + kv::Vec2(60, -40));  // the topmost item there
  const CanvasState dragged = state();
  ASSERT_FALSE(dragged == placed);
  EXPECT_EQ(undoSteps(), 3u);
  playOn();
  run("tap btn_undo\n");
  EXPECT_TRUE(state() == placed) << "the first undo undoes the drag";
  EXPECT_EQ(undoSteps(), 2u);
  playOn();
  run("tap btn_undo\n");
  size_t animated = 0;
  for (const auto& item : canvas()->getItems())
    animated += item->getGifPlayer() != nullptr;
  EXPECT_EQ(animated, 1u) << "the second undo takes the second sticker off";
  playOn();
  run("tap btn_redo\n");
  playOn();
  run("tap btn_redo\n");
  EXPECT_TRUE(state() == dragged);
  EXPECT_EQ(undoSteps(), 3u);
  EXPECT_EQ(editor->getCanvasHistory().redoSteps(), 0u);
}

// What the face chooser offers follows the face the canvas shows after an undo or a redo: a
// photo face undone back to the stock face leaves no "btn_modify" for a photo that is gone.
TEST_F(EditSceneUndoTest, TheFaceChooserFollowsTheFaceUndoAndRedoShow) {
  // Opens the chooser with a double tap on the face at `place` and says whether it offers to
  // edit the face; then cancels it, or taps `button`.
  auto offersEdit = [this](kv::Vec2 place, const char* button = "btn_cancel") {
    tapWorld(emptySpot());
    tapWorld(onScreen(place));
    tapWorld(onScreen(place));
    kv::Layer* popup = EditSceneProbe(editor).getFacePopUp();
    EXPECT_NE(popup, nullptr);
    const bool modify = popup && kv::Widget::findByName(popup, "btn_modify");
    run(std::string("tap ") + button + "\nwait 0.1\n");
    return modify;
  };
  const kv::Vec2 stockFace(425, 330);
  for (const char* source : {"btn_camera", "btn_photo"}) {
    SCOPED_TRACE(source);
    START_EDITOR();
    EXPECT_FALSE(offersEdit(stockFace, source));
    run("photo " + std::string(KELVORIA_SOURCE_DIR) + "/assets/default/main_face.png\n" +
        "idle\nwait 0.2\n");
    ASSERT_EQ(faces().size(), 1u);
    const kv::Vec2 photoFace = faces()[0]->getPosition();
    ASSERT_TRUE(faces()[0]->hasShader());
    EXPECT_TRUE(offersEdit(photoFace));

    run("tap btn_undo\n");
    ASSERT_FALSE(faces().at(0)->hasShader()) << "the stock face again";
    EXPECT_FALSE(EditSceneProbe(editor).isPhotoFace());
    EXPECT_FALSE(offersEdit(stockFace));

    run("tap btn_redo\n");
    ASSERT_TRUE(faces().at(0)->hasShader());
    EXPECT_TRUE(EditSceneProbe(editor).isPhotoFace());
    EXPECT_TRUE(offersEdit(photoFace, "btn_modify"));
    EXPECT_EQ(count(commands(), "edit_face;1"), 1);
  }
}

// The brightness slider changes only a face with the brightness shader (a photo face). For any
// other face it is dimmed and takes no touch, and a drag that ends where it began is no step.
TEST_F(EditSceneUndoTest, TheSliderActsOnlyWhereBrightnessShows) {
  struct Case {
    const char* name;
    bool photoFace;
    std::vector<float> track;  // finger positions along the bar (0 left, 1 right)
    bool enabled;
    size_t steps;
  };
  const std::vector<Case> cases = {
      {"stock face", false, {0.5f, 0.7f, 0.9f}, false, 0},
      {"photo face", true, {0.5f, 0.7f, 0.9f}, true, 1},
      {"photo face, back to where it began", true, {0.5f, 0.8f, 0.5f}, true, 0},
  };
  // How far the bar on the screen is from white, on average (0 white, 765 black).
  auto barInk = [this] {
    const kv::Rect bar = worldBox("slider_brightness");
    const kv::Vec2 a = frame(kv::Vec2(bar.minX(), bar.maxY()));
    const kv::Vec2 b = frame(kv::Vec2(bar.maxX(), bar.minY()));
    kv::Image shot = screen();
    double sum = 0;
    int n = 0;
    for (int y = int(a.y) + 2; y < int(b.y) - 2; ++y)
      for (int x = int(a.x) + 2; x < int(b.x) - 2; ++x, ++n) {
        const uint8_t* p = shot.getData() + (size_t(y) * size_t(shot.getWidth()) + size_t(x)) * 4;
        sum += 765 - (p[0] + p[1] + p[2]);
      }
    return n ? sum / n : 0.0;
  };
  double lit = -1, dimmed = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorStart how;
    if (c.photoFace) how.face = savedFace();
    START_EDITOR(how);
    ZuSprite* face = faces().at(0);
    const kv::Vec2 place = face->getPosition();
    tapWorld(emptySpot());
    // The stock face below the ears, the photo face above them.
    tapWorld(onScreen(c.photoFace ? kv::Vec2(430, 735) : kv::Vec2(425, 330)));
    ASSERT_EQ(ZuRenderManager::SEL_ITEM, face->getID());
    ASSERT_TRUE(shown("panel_face_editor"));
    auto* slider = static_cast<kv::Slider*>(find("slider_brightness"));
    EXPECT_EQ(slider->isEnabled(), c.enabled);
    (c.enabled ? lit : dimmed) = barInk();
    const int percent = slider->getPercent();

    kv::Rect bar = worldBox("slider_brightness");
    auto at = [&](float f) { return kv::Vec2(bar.origin.x + f * bar.size.width, bar.midY()); };
    fingerDown(0, at(c.track.front()));
    for (size_t i = 1; i < c.track.size(); ++i)
      fingerMove(0, at(c.track[i]));
    fingerUp(0, at(c.track.back()));
    if (!c.enabled) {
      EXPECT_EQ(slider->getPercent(), percent) << "untouchable";
      EXPECT_EQ(face->getPosition(), place) << "and the face under the panel stays";
      // A brightness the face cannot show is no difference either.
      const CanvasState before = state();
      canvas()->setBrightness(face->getID(), 90);
      EXPECT_TRUE(state() == before);
    }
    EXPECT_EQ(undoSteps(), c.steps);
    EXPECT_EQ(enabled("btn_undo"), c.steps > 0);
  }
  EXPECT_LT(dimmed, lit * 0.6) << "a dimmed slider fades into its white panel";
}

TEST_F(EditSceneUndoTest, KeepsAtMostFiftySteps) {
  START_EDITOR();
  selectRabbit();
  const size_t edits = CanvasHistory::kMaxSteps + 10;
  for (size_t i = 0; i < edits; ++i)
    run("tap btn_edit_copy\n");  // the copy is selected: the next tap copies it
  ASSERT_EQ(items(5).size(), 1 + edits);
  EXPECT_EQ(undoSteps(), CanvasHistory::kMaxSteps);
  for (size_t i = 0; i < CanvasHistory::kMaxSteps; ++i)
    run("tap btn_undo\n");
  EXPECT_EQ(items(5).size(), 1 + edits - CanvasHistory::kMaxSteps);
  EXPECT_FALSE(enabled("btn_undo"));
  run("tap btn_undo\n");  // dimmed: nothing happens
  EXPECT_EQ(items(5).size(), 1 + edits - CanvasHistory::kMaxSteps);
  EXPECT_EQ(editor->getCanvasHistory().redoSteps(), CanvasHistory::kMaxSteps);
}

TEST_F(EditSceneUndoTest, ANewEditAfterAnUndoDropsTheRedoSteps) {
  START_EDITOR();
  selectRabbit();
  run("tap btn_edit_reverse\ntap btn_edit_copy\ntap btn_undo\ntap btn_undo\n");
  EXPECT_EQ(editor->getCanvasHistory().redoSteps(), 2u);
  const CanvasState mirroredAgain = [&] {
    selectRabbit();
    run("tap btn_edit_reverse\n");
    return state();
  }();
  EXPECT_EQ(editor->getCanvasHistory().redoSteps(), 0u);
  EXPECT_FALSE(enabled("btn_redo"));
  run("tap btn_redo\n");
  EXPECT_TRUE(state() == mirroredAgain);
  EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(EditSceneUndoTest, ButtonsFollowTheStepsAndKeysWorkAsThey) {
  START_EDITOR();
  selectRabbit();
  const CanvasState start = state();
  run("tap btn_edit_reverse\n");
  const CanvasState mirrored = state();
  struct Step {
    const char* line;
    const CanvasState* expected;
    bool undo, redo;
  };
  const Step steps[] = {
      {"key z", &mirrored, true, false},  // no Ctrl: no undo
      {"key ctrl+z", &start, false, true},
      {"key ctrl+z", &start, false, true},  // nothing more to undo
      {"key ctrl+y", &mirrored, true, false},
      {"key ctrl+shift+z", &mirrored, true, false},  // nothing to redo
      {"tap btn_undo", &start, false, true},
      {"key ctrl+shift+z", &mirrored, true, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.line);
    run(std::string(s.line) + "\n");
    EXPECT_TRUE(state() == *s.expected);
    EXPECT_EQ(enabled("btn_undo"), s.undo);
    EXPECT_EQ(enabled("btn_redo"), s.redo);
  }
  // Under a popup the keys do nothing, as the buttons cannot be reached.
  run("tap btn_option\nkey ctrl+z\n");
  EXPECT_TRUE(state() == mirrored);
}

// Ctrl+Z while a finger still drags: the drag so far is the step undone, and the rest of that
// touch neither moves the restored item nor records anything.
TEST_F(EditSceneUndoTest, UndoDuringADragUndoesTheDragSoFar) {
  START_EDITOR();
  tapWorld(emptySpot());
  const CanvasState start = state();
  const kv::Vec2 from = rabbitSpot();
  fingerDown(0, from);
  fingerMove(0, from + kv::Vec2(30, 0));
  ASSERT_FALSE(state() == start);
  run("key ctrl+z\n");
  EXPECT_TRUE(state() == start);
  fingerMove(0, from + kv::Vec2(60, 0));
  fingerUp(0, from + kv::Vec2(60, 0));
  EXPECT_TRUE(state() == start);
  EXPECT_EQ(undoSteps(), 0u);
  EXPECT_EQ(editor->getCanvasHistory().redoSteps(), 1u);
}

TEST_F(EditSceneUndoTest, ButtonsWorkWhileAToolPanelIsShownAndUnderAnOpenMenu) {
  START_EDITOR();
  selectRabbit();
  const CanvasState start = state();
  run("tap btn_edit_reverse\n");
  ASSERT_TRUE(shown("panel_item_editor"));
  run("tap btn_undo\n");
  EXPECT_TRUE(state() == start);
  run("tap btn_body\ntap btn_redo\n");
  EXPECT_EQ(rabbit()->getReverse(), -1);
  EXPECT_TRUE(shown("panel_top_menu"));
}

// Fingers that leave or land during a gesture: the item goes on from where it is.
TEST_F(EditSceneUndoTest, FingersLeavingAndLandingMidGestureNeverMakeTheItemJump) {
  struct Case {
    const char* name;
    int lifted;  // the finger that leaves the turn and scale
  };
  for (const Case& c : {Case{"second finger leaves", 1}, Case{"first finger leaves", 0}}) {
    SCOPED_TRACE(c.name);
    START_EDITOR();
    selectRabbit();
    ZuSprite* ears = rabbit();
    kv::Vec2 at[2] = {rabbitSpot(), rabbitSpot() + kv::Vec2(120, 0)};
    fingerDown(0, at[0]);
    fingerDown(1, at[1]);
    // Both fingers travel further than a tap, so lifting either is no tap.
    at[0] = at[0] + kv::Vec2(-12, -6);
    fingerMove(0, at[0]);
    for (int i = 0; i < 3; ++i) {
      at[1] = at[1] + kv::Vec2(15, -20);
      fingerMove(1, at[1]);
    }
    const float turned = ears->getItemRotation(), scaled = ears->getItemScale();
    ASSERT_NE(turned, 0.0f);
    fingerUp(c.lifted, at[c.lifted]);
    const int kept = 1 - c.lifted;

    // The finger left behind drags the item on by its own movement, from where it is.
    kv::Vec2 place = ears->getPosition();
    for (int i = 0; i < 3; ++i) {
      const kv::Vec2 from = at[kept];
      at[kept] = at[kept] + kv::Vec2(-16, -24);
      fingerMove(kept, at[kept]);
      const kv::Vec2 step = canvas()->toCanvasUnits(at[kept]) - canvas()->toCanvasUnits(from);
      EXPECT_EQ(ears->getPosition(), place + step) << "move " << i;
      place = ears->getPosition();
    }
    EXPECT_EQ(ears->getItemRotation(), turned);
    EXPECT_EQ(ears->getItemScale(), scaled);

    // A finger landing now turns and scales from the item as it is: its first move only
    // measures, the next ones change the item by the fingers' own change.
    const int landed = c.lifted;
    at[landed] = at[kept] + kv::Vec2(0, -150);
    fingerDown(landed, at[landed]);
    at[landed] = at[landed] + kv::Vec2(30, 0);
    fingerMove(landed, at[landed]);
    EXPECT_EQ(ears->getItemRotation(), turned);
    EXPECT_EQ(ears->getItemScale(), scaled);
    EXPECT_EQ(ears->getPosition(), place);
    fingerUp(kept, at[kept]);
    fingerUp(landed, at[landed]);
    EXPECT_EQ(undoSteps(), 1u) << "the whole gesture is one step";
  }
}

// A turn and scale measures its fingers afresh: the measure of an earlier gesture must not
// carry over into a new one, even when its second finger lands outside the touch band, where
// the canvas does not see it land.
TEST_F(EditSceneUndoTest, ASecondFingerLandingOutsideTheBandStartsFromTheItemAsItIs) {
  START_EDITOR();
  selectRabbit();
  ZuSprite* ears = rabbit();
  kv::Vec2 a = rabbitSpot(), b = a + kv::Vec2(150, 0);
  fingerDown(0, a);
  fingerDown(1, b);
  fingerMove(1, b + kv::Vec2(0, 40));
  fingerMove(1, b + kv::Vec2(0, 80));
  fingerUp(1, b + kv::Vec2(0, 80));
  fingerUp(0, a);
  const float turned = ears->getItemRotation(), scaled = ears->getItemScale();

  fingerDown(0, a);
  const kv::Vec2 outside(a.x, 960);  // above the band: only its moves reach the canvas
  fingerDown(1, outside);
  fingerMove(1, outside + kv::Vec2(10, 0));
  EXPECT_EQ(ears->getItemRotation(), turned);
  EXPECT_EQ(ears->getItemScale(), scaled);
  fingerUp(1, outside + kv::Vec2(10, 0));
  fingerUp(0, a);
}

}  // namespace
}  // namespace kvtest
