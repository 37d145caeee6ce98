// The editor's canvas through real touches: the double tap the help overlay asks for opens the
// face chooser (and no more), a finger held on a widget never lands in a popup opened after it
// went down, the selection and its tool panel go with a removed item, and a start face that
// cannot be read gives the stock face.
#include "core/bridge/HostBackend.h"
#include "editor/EditorTestSupport.h"
#include "engine/base/Log.h"

namespace kvtest {
namespace {

class EditSceneCanvasTouchTest : public EditorTest {
 protected:
  kv::Vec2 faceSpot() { return onScreen({425, 330}); }
  kv::Vec2 rabbitSpot() { return onScreen({455, 640}); }
  void finger(int id, const char* phase, kv::Vec2 world) {
    kv::Vec2 f = frame(world);
    if (std::string(phase) == "down")
      director->handleTouchDown(id, f.x, f.y);
    else if (std::string(phase) == "move")
      director->handleTouchesMove({id}, {f});
    else
      director->handleTouchUp(id, f.x, f.y);
    director->mainLoop();
  }
};

TEST_F(EditSceneCanvasTouchTest, HelpOverlaysDoubleTapOpensTheChooserWithoutChoosing) {
  EditorStart firstStart;
  firstStart.helpSeen = false;
  START_EDITOR(firstStart);
  run("tap btn_close\nwait 0.2\n");
  ASSERT_EQ(editor->getChildByTag(EditScene::kPopUpTag), nullptr);
  ASSERT_TRUE(canvas()->isTouchEnable());
  ZuSprite* face = faces().at(0);
  tapWorld(faceSpot());
  EXPECT_EQ(EditSceneProbe(editor).getFacePopUp(), nullptr)
      << "the first tap only selects the face";
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, face->getID());
  EXPECT_TRUE(shown("panel_face_editor"));
  tapWorld(faceSpot());
  ASSERT_NE(EditSceneProbe(editor).getFacePopUp(), nullptr);
  run("wait 0.5\n");
  EXPECT_NE(EditSceneProbe(editor).getFacePopUp(), nullptr) << "still open: nothing was chosen";
  EXPECT_EQ(count(hostLog(), "loadDefaultFace\t1\t"), 0);
  EXPECT_EQ(faces().at(0), face);
}

// A finger held on the face panel (on its slider, dimmed for the stock face) while the other
// double-taps the face: the panel keeps it, and its lift over the chooser's stock-face button
// chooses nothing.
TEST_F(EditSceneCanvasTouchTest, PopupNeverTakesATouchThatBeganBeforeItOpened) {
  START_EDITOR();
  tapWorld(rabbitSpot());
  tapWorld(faceSpot());
  ASSERT_TRUE(shown("panel_face_editor"));
  const kv::Rect slider = worldBox("slider_brightness");
  finger(1, "down", {slider.midX(), slider.midY()});
  tapWorld(faceSpot());
  ASSERT_NE(EditSceneProbe(editor).getFacePopUp(), nullptr);
  const kv::Rect stock = worldBox("btn_face");
  ASSERT_GT(stock.size.width, 0);
  finger(1, "move", {stock.midX(), stock.midY()});
  finger(1, "up", {stock.midX(), stock.midY()});
  run("wait 0.3\n");
  EXPECT_NE(EditSceneProbe(editor).getFacePopUp(), nullptr);
  EXPECT_EQ(count(hostLog(), "loadDefaultFace\t1\t"), 0);
  // A touch that begins on it now is the chooser's.
  run("tap btn_face\n");
  EXPECT_EQ(count(hostLog(), "loadDefaultFace\t1\t"), 1);
}

// However still the other finger was held, neither finger of a pinch on the face is a tap.
TEST_F(EditSceneCanvasTouchTest, PinchOnTheFaceNeverOpensTheChooser) {
  START_EDITOR();
  tapWorld(rabbitSpot());
  tapWorld(faceSpot());
  const kv::Vec2 still = faceSpot();
  finger(0, "down", still);
  finger(1, "down", still + kv::Vec2(60, 0));
  director->handleTouchesMove({0, 1}, {frame(still), frame(still + kv::Vec2(80, 0))});
  director->mainLoop();
  director->handleTouchesMove({0, 1}, {frame(still), frame(still + kv::Vec2(120, 0))});
  director->mainLoop();
  finger(1, "up", still + kv::Vec2(120, 0));
  finger(0, "up", still);
  EXPECT_EQ(EditSceneProbe(editor).getFacePopUp(), nullptr);
  EXPECT_TRUE(canvas()->isTouchEnable());
}

// The removed item was the selection: nothing is selected, its panel hides and the next finger
// down drags what it lands on at once.
TEST_F(EditSceneCanvasTouchTest, SelectionAndItsPanelLeaveWithTheItem) {
  struct Case {
    const char* name;
    bool face;      // the face is selected (else the rabbit)
    int bodyFaces;  // faces of the body chosen next; 0: the item's delete button instead
    bool selectionGone;
  };
  const Case cases[] = {{"rabbit, body change", false, 1, true},
                        {"rabbit, delete", false, 0, true},
                        {"face, body of another face count", true, 2, true},
                        {"face, body of the same face count", true, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    START_EDITOR();
    const fs::path empty = root / "empty_body";
    fs::create_directories(empty);
    tapWorld(onScreen({60, 700}));
    tapWorld(c.face ? faceSpot() : rabbitSpot());
    const char* panel = c.face ? "panel_face_editor" : "panel_item_editor";
    ASSERT_TRUE(shown(panel));
    if (c.bodyFaces == 0)
      run("tap btn_edit_del\n");
    else
      editor->attachItemBodyCanvas(empty.string(), c.bodyFaces);
    EXPECT_EQ(shown(panel), !c.selectionGone);
    if (!c.selectionGone) continue;
    EXPECT_EQ(ZuRenderManager::SEL_ITEM, -1);
    // A drag on a face moves it straight away.
    ZuSprite* face = faces().at(0);
    const kv::Vec2 from = onScreen(face->getPosition());
    const kv::Vec2 start = face->getPosition();
    finger(0, "down", from);
    finger(0, "move", from + kv::Vec2(40, -40));
    finger(0, "up", from + kv::Vec2(40, -40));
    EXPECT_EQ(face->getPosition(), start + kv::Vec2(50, -50));
  }
}

// Answers the host's calls like the simulated host, but has no getDefaultFace (the bridge then
// falls back to "").
struct WithoutDefaultFace : HostBackend {
  explicit WithoutDefaultFace(HostBackend* host) : host(host) {}
  HostCallResult callStatic(const std::string& name, const std::string& signature,
                            const std::vector<std::string>& args) override {
    if (name == "getDefaultFace") return {};
    return host->callStatic(name, signature, args);
  }
  HostBackend* host;
};

TEST_F(EditSceneCanvasTouchTest, UnreadableStartFaceGivesTheStockFace) {
  const std::string corrupt = (root / "corrupt_face.png").string();
  std::ofstream(corrupt) << "\x89PNG\r\n\x1a\nnot really";
  for (const std::string& saved : {corrupt, (root / "missing.png").string(), std::string()}) {
    SCOPED_TRACE(saved.empty() ? "the bridge's fallback" : saved);
    START_EDITOR({.face = saved});
    std::unique_ptr<WithoutDefaultFace> backend;
    if (saved.empty()) {
      // Start the editor again over a host without the method.
      backend = std::make_unique<WithoutDefaultFace>(host);
      HostBridge::setBackend(backend.get());
      scene = EditScene::scene();
      director->replaceScene(scene);
      director->mainLoop();
      director->mainLoop();
      editor = EditScene::mImp;
    }
    ASSERT_EQ(faces().size(), 1u);
    EXPECT_EQ(faces()[0]->getPath(), package("main_face.png"));
    EXPECT_EQ(faces()[0]->getPosition(), kv::Vec2(425, 400));
    EXPECT_EQ(faces()[0]->getFaceNo(), "1");
    EXPECT_TRUE(faces()[0]->isOnlyMove());
    stop();
  }
}

}  // namespace
}  // namespace kvtest
