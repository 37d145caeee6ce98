// The face chooser: its two sizes, the host calls of its buttons, and the replacement of the
// tapped face when the host answers, also twice, for one face of two, and from other threads.
#include "editor/EditorTestSupport.h"

#include <fstream>
#include <thread>

#include "engine/base/Log.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "support/HostilePictures.h"

namespace kvtest {
namespace {

class EditSceneFaceFlowTest : public EditorTest {
 protected:
  // Opens the chooser on the stock face as the help overlay tells: a double tap. The first tap
  // only selects the face; the second, on the face selected before it began, opens it.
  void openOnStockFace() { openOnFaceAt({425, 330}); }
  void openOnFaceAt(kv::Vec2 canvasPoint) {
    tapWorld(onScreen({60, 700}));  // nothing selected
    tapWorld(onScreen(canvasPoint));
    ASSERT_EQ(EditSceneProbe(editor).getFacePopUp(), nullptr) << "the first tap only selects";
    tapWorld(onScreen(canvasPoint));
    ASSERT_NE(EditSceneProbe(editor).getFacePopUp(), nullptr);
  }
  kv::Widget* popup(const std::string& name) {
    kv::Layer* shown = EditSceneProbe(editor).getFacePopUp();
    return shown ? kv::Widget::findByName(shown, name) : nullptr;
  }
  std::string photo() { return std::string(KELVORIA_SOURCE_DIR) + "/assets/default/main_face.png"; }
  // The host answers the pending request and the editor places the face.
  void answer() { run("photo " + photo() + "\nidle\nwait 0.2\n"); }
  // The host's face pictures are made below host_faces/.
  bool isHostFace(const ZuSprite* face) {
    return face->getPath().find("host_faces/") != std::string::npos;
  }
};

TEST_F(EditSceneFaceFlowTest, ShortPopupAtStartThenTallAfterACameraPhoto) {
  START_EDITOR();
  openOnStockFace();
  EXPECT_FALSE(canvas()->isTouchEnable());
  EXPECT_EQ(EditSceneProbe(editor).getFacePopUp()->getTag(),
            -1);  // no tag: the back key leaves it alone
  EXPECT_FLOAT_EQ(popup("popup_panel")->getPositionY(), 470);
  EXPECT_FLOAT_EQ(popup("popup_panel")->getContentSize().height, 430);
  EXPECT_FLOAT_EQ(popup("popup_bg")->getContentSize().height, 430);
  EXPECT_EQ(popup("btn_modify"), nullptr);
  for (const char* button : {"btn_cancel", "btn_camera", "btn_photo", "btn_face"})
    EXPECT_NE(popup(button), nullptr) << button;
  EXPECT_EQ(static_cast<kv::Text*>(popup("lbl_face_popup_text01"))->getString(), "Take a photo");

  ZuSprite* old = faces().at(0);
  kv::Vec2 place = old->getPosition();
  run("tap btn_camera\n");
  EXPECT_EQ(EditSceneProbe(editor).getFacePopUp(), nullptr);
  EXPECT_TRUE(canvas()->isTouchEnable());             // on in the next frame
  EXPECT_TRUE(EditSceneProbe(editor).isPhotoFace());  // at once, before any answer
  EXPECT_EQ(EditSceneProbe(editor).getFaceSource(), 1);
  EXPECT_EQ(count(hostLog(), "shotPhoto\t1\t"), 1);

  answer();
  ASSERT_EQ(faces().size(), 1u);
  ZuSprite* face = faces()[0];
  EXPECT_TRUE(isHostFace(face));
  EXPECT_EQ(face->getPosition(), place);
  EXPECT_EQ(face->getFaceNo(), "1");
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, face->getID());
  EXPECT_TRUE(face->hasShader());
  EXPECT_TRUE(EditSceneProbe(editor).isPhotoFace());
  EXPECT_EQ(EditScene::m_face_path, face->getPath());

  // The photo face is selected: one more tap on it opens the tall chooser with "btn_modify".
  tapWorld(onScreen(place));
  ASSERT_NE(EditSceneProbe(editor).getFacePopUp(), nullptr);
  EXPECT_FLOAT_EQ(popup("popup_panel")->getPositionY(), 417);
  EXPECT_FLOAT_EQ(popup("popup_panel")->getContentSize().height, 530);
  EXPECT_FLOAT_EQ(popup("popup_bg")->getContentSize().height, 530);
  ASSERT_NE(popup("btn_modify"), nullptr);

  run("tap btn_modify\n");
  EXPECT_EQ(count(commands(), "edit_face;1"), 1);
  EXPECT_EQ(EditSceneProbe(editor).getFacePopUp(), nullptr);
}

TEST_F(EditSceneFaceFlowTest, StockFaceAnswerMakesThePopupShortAgain) {
  START_EDITOR();
  openOnStockFace();
  run("tap btn_photo\n");
  EXPECT_EQ(count(hostLog(), "getAlbumPhoto\t1\t"), 1);
  answer();
  EXPECT_TRUE(EditSceneProbe(editor).isPhotoFace());
  tapWorld(onScreen(faces().at(0)->getPosition()));
  ASSERT_NE(popup("btn_modify"), nullptr);
  run("tap btn_face\n");
  EXPECT_EQ(count(hostLog(), "loadDefaultFace\t1\t"), 1);
  EXPECT_EQ(EditSceneProbe(editor).getFaceSource(), 0);
  answer();
  EXPECT_FALSE(EditSceneProbe(editor).isPhotoFace());
  tapWorld(onScreen(faces().at(0)->getPosition()));
  ASSERT_NE(EditSceneProbe(editor).getFacePopUp(), nullptr);
  EXPECT_EQ(popup("btn_modify"), nullptr);
  EXPECT_FLOAT_EQ(popup("popup_panel")->getPositionY(), 470);
}

TEST_F(EditSceneFaceFlowTest, OpeningAgainReplacesTheChooserAndKeepsTheCanvasStill) {
  START_EDITOR();
  openOnStockFace();
  const size_t children = editor->getChildrenCount();
  editor->showFacePopUp(faces().at(0)->getID(), "1", 0);
  ASSERT_NE(EditSceneProbe(editor).getFacePopUp(), nullptr);
  EXPECT_EQ(editor->getChildrenCount(), children) << "one chooser, not two";
  frames(0.2);
  EXPECT_FALSE(canvas()->isTouchEnable()) << "the canvas stays still under the new chooser";
  run("tap btn_cancel\nwait 0.1\n");
  EXPECT_EQ(EditSceneProbe(editor).getFacePopUp(), nullptr);
  EXPECT_TRUE(canvas()->isTouchEnable());
}

TEST_F(EditSceneFaceFlowTest, BackingOutOfTheCameraOrTheAlbum) {
  START_EDITOR();
  ZuSprite* stock = faces().at(0);
  openOnStockFace();
  run("tap btn_camera\nphoto-cancel\nwait 0.5\n");
  EXPECT_TRUE(EditSceneProbe(editor).isPhotoFace());  // the camera button alone decides
  ASSERT_EQ(faces().size(), 1u);
  EXPECT_EQ(faces()[0], stock);

  openOnStockFace();
  ASSERT_NE(popup("btn_modify"), nullptr);  // offered although no photo came
  run("tap btn_photo\nphoto-cancel\nwait 0.5\n");
  EXPECT_TRUE(EditSceneProbe(editor).isPhotoFace());  // as it was
  EXPECT_EQ(faces()[0], stock);

  openOnStockFace();
  run("tap btn_cancel\nwait 0.2\n");
  EXPECT_EQ(EditSceneProbe(editor).getFacePopUp(), nullptr);
  EXPECT_TRUE(canvas()->isTouchEnable());
  EXPECT_EQ(faces()[0], stock);
}

TEST_F(EditSceneFaceFlowTest, ReplacementKeepsADraggedFacesPlace) {
  START_EDITOR();
  ZuSprite* face = faces().at(0);
  // Drag the (selected) face towards the top-left corner.
  tapWorld(onScreen({455, 640}));  // the rabbit, so that the face tap only selects
  tapWorld(onScreen({425, 330}));
  kv::Vec2 from = onScreen({425, 330});
  kv::Vec2 to = onScreen({200, 250});
  down(from);
  kv::Vec2 f = frame(to);
  director->handleTouchesMove({0}, {f});
  director->mainLoop();
  up(to);
  kv::Vec2 dragged = face->getPosition();
  ASSERT_NE(dragged, kv::Vec2(425, 400));
  tapWorld(onScreen(dragged));  // selected: this tap opens the chooser
  ASSERT_NE(EditSceneProbe(editor).getFacePopUp(), nullptr);
  run("tap btn_camera\n");
  answer();
  ASSERT_EQ(faces().size(), 1u);
  EXPECT_EQ(faces()[0]->getPosition(), dragged);
}

TEST_F(EditSceneFaceFlowTest, SecondAnswerForOneOpeningReplacesTheFaceOfItsNumber) {
  START_EDITOR();
  openOnStockFace();
  run("tap btn_camera\n");
  answer();
  ASSERT_EQ(faces().size(), 1u);
  kv::Vec2 firstPlace = faces()[0]->getPosition();
  // The host answers once more (from a thread of its own): the old id is gone, the face of the
  // same number takes the answer instead of a new face at the canvas origin.
  std::thread([p = photo()] { HostBridge::nativeCallbackPhoto(p); }).join();
  frames(0.2);
  ASSERT_EQ(faces().size(), 1u);
  EXPECT_EQ(faces()[0]->getPosition(), firstPlace);
  EXPECT_EQ(faces()[0]->getPath(), photo());
  EXPECT_EQ(faces()[0]->getFaceNo(), "1");
}

TEST_F(EditSceneFaceFlowTest, OnlyTheTappedFaceOfTwoIsReplaced) {
  START_EDITOR();
  // A two-face picture: stock faces "1" and "2".
  canvas()->delItem(faces().at(0)->getID());
  canvas()->addDefaultFace(kv::Vec2(230, 600), "1");
  canvas()->addDefaultFace(kv::Vec2(630, 600), "2");
  ASSERT_EQ(faces().size(), 2u);
  ZuSprite* one = faces()[0];
  openOnFaceAt({700, 700});  // face "2" only
  run("tap btn_camera\n");
  EXPECT_EQ(count(hostLog(), "shotPhoto\t2\t"), 1);
  answer();
  ASSERT_EQ(faces().size(), 2u);
  EXPECT_EQ(faces()[0], one);
  EXPECT_EQ(one->getFaceNo(), "1");
  EXPECT_TRUE(isHostFace(faces()[1]));
  EXPECT_EQ(faces()[1]->getFaceNo(), "2");
  EXPECT_EQ(faces()[1]->getPosition(), kv::Vec2(630, 600));
}

// A picture that cannot be read never costs the face it was meant to replace: the face stays,
// and a double tap on it still opens the chooser.
TEST_F(EditSceneFaceFlowTest, UnreadableAnswerKeepsTheFace) {
  START_EDITOR();
  const std::string corrupt = (root / "corrupt_answer.png").string();
  std::ofstream(corrupt) << "\x89PNG\r\n\x1a\nnot really";
  for (const std::string& answerPath : {corrupt, (root / "missing.png").string(), std::string()}) {
    SCOPED_TRACE(answerPath);
    ZuSprite* face = faces().at(0);
    openOnStockFace();
    run("tap btn_photo\n");
    kv::LogCapture log;
    std::thread([answerPath] { HostBridge::nativeCallbackPhoto(answerPath); }).join();
    frames(0.2);
    ASSERT_EQ(faces().size(), 1u);
    EXPECT_EQ(faces()[0], face);
    EXPECT_TRUE(log.contains("face answer not placed, face 1 kept"));
    EXPECT_TRUE(canvas()->isTouchEnable());
  }
  openOnStockFace();
}

// A photo of any size costs at most the face bound: one over it is decoded smaller, one within it
// is shown at its own size, as it always was.
TEST_F(EditSceneFaceFlowTest, AFacePhotoOverTheBoundIsDecodedSmaller) {
  START_EDITOR();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int width, height;
  };
  const std::vector<Case> cases = {
      {"PNG of 8192 x 8192", solidPng(8192, 8192, 230, 190, 160), 2731, 2731},
      {"JPEG of 8000 x 6000 (a 48-megapixel camera photo)", makeJpeg(8000, 6000, false), 3000,
       2250},
      {"JPEG of 2000 x 1500", makeJpeg(2000, 1500, false), 2000, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (root / "big_answer.pic").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    openOnStockFace();
    run("tap btn_photo\n");
    std::thread([path] { HostBridge::nativeCallbackPhoto(path); }).join();
    frames(0.2);
    ASSERT_EQ(faces().size(), 1u);
    const kv::Texture2D* texture = faces()[0]->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), c.width);
    EXPECT_EQ(texture->getPixelsHigh(), c.height);
    EXPECT_LE(int64_t(texture->getPixelsWide()) * texture->getPixelsHigh(),
              ZuSprite::kMaxFacePixels);
    std::filesystem::remove(path);
  }
}

// An answer whose face went with a body change goes to the face of the same number, if the new
// set has one; otherwise it is dropped.
TEST_F(EditSceneFaceFlowTest, AnswerAfterABodyChange) {
  struct Case {
    int facesBefore;
    kv::Vec2 tapped;  // canvas point of the face whose chooser opens
    int facesAfter;
    bool replaced;
    kv::Vec2 place;  // where the new face lands
  };
  const Case cases[] = {{1, {425, 330}, 2, true, {230, 600}},
                        {2, {630, 600}, 3, true, {430, 600}},
                        {2, {630, 600}, 1, false, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.facesBefore) + " -> " + std::to_string(c.facesAfter));
    START_EDITOR();
    const fs::path empty = root / "empty_body";
    fs::create_directories(empty);
    if (c.facesBefore != 1) editor->attachItemBodyCanvas(empty.string(), c.facesBefore);
    openOnFaceAt(c.tapped);
    run("tap btn_camera\n");
    editor->attachItemBodyCanvas(empty.string(), c.facesAfter);
    kv::LogCapture log;
    answer();
    ASSERT_EQ(faces().size(), size_t(c.facesAfter)) << "never a face more";
    int hostFaces = 0;
    for (ZuSprite* face : faces()) {
      if (!isHostFace(face)) continue;
      ++hostFaces;
      EXPECT_EQ(face->getPosition(), c.place);
      EXPECT_EQ(face->getFaceNo(), c.facesBefore == 1 ? "1" : "2");
    }
    EXPECT_EQ(hostFaces, c.replaced ? 1 : 0);
    EXPECT_EQ(log.contains("face answer dropped: no face 2 on the canvas"), !c.replaced);
  }
}

// The answer replaces the face under whatever the user opened meanwhile, but the canvas stays
// still until that is closed.
TEST_F(EditSceneFaceFlowTest, AnswerUnderAMenuOrPopupLeavesTheCanvasStill) {
  struct Case {
    const char* opened;  // script that covers the canvas
    const char* closed;  // script that uncovers it
  };
  const Case cases[] = {{"tap btn_body\n", "tap btn_body\n"},
                        {"tap btn_deco\n", "back\n"},
                        {"tap btn_option\nwait 0.2\n", "back\nwait 0.2\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened);
    START_EDITOR();
    openOnStockFace();
    run("tap btn_photo\nwait 0.1\n");
    run(c.opened);
    ASSERT_FALSE(canvas()->isTouchEnable());
    answer();
    EXPECT_TRUE(isHostFace(faces().at(0))) << "the face is replaced all the same";
    EXPECT_FALSE(canvas()->isTouchEnable());
    run(c.closed);
    EXPECT_TRUE(canvas()->isTouchEnable());
  }
}

TEST_F(EditSceneFaceFlowTest, AnswersFromOtherThreadsReachTheMainThread) {
  START_EDITOR();
  openOnStockFace();
  run("tap btn_face\n");
  kv::Vec2 place = faces().at(0)->getPosition();
  // The receiver itself called on a foreign thread, as a host might.
  std::thread([p = photo()] { EditScene::onFaceCallback(p); }).join();
  EXPECT_EQ(faces().at(0)->getPath(), package("main_face.png"));  // nothing before the frame
  frames(0.05);
  EXPECT_EQ(faces().at(0)->getPath(), package("main_face.png"));  // nor before 0.1 s
  frames(0.1);
  ASSERT_EQ(faces().size(), 1u);
  EXPECT_EQ(faces()[0]->getPath(), photo());
  EXPECT_EQ(faces()[0]->getPosition(), place);
}

}  // namespace
}  // namespace kvtest
