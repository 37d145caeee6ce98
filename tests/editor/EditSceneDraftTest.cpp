// The canvas draft in the editor: written a delay after an edit (edits in between go into one
// write), at once on the background and at the exit, kept by a save to the gallery; read back
// at the next start through the undo restore with the start canvas one undo away; and a table
// of drafts that name gone, unreadable or outside pictures, or are no draft at all, each giving
// the documented canvas and a log line.
#include <chrono>
#include <functional>
#include <thread>

#include <json/json.h>

#include "core/canvas/CanvasDraft.h"
#include "core/canvas/GIFSprite.h"
#include "core/screens/editor/CanvasDraftKeeper.h"
#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "menus/MenusTestSupport.h"

namespace kvtest {
namespace {

class EditSceneDraftTest : public MenusTest {
 protected:
  // A later start that finds the draft the earlier one left.
  static EditorStart again() {
    EditorStart how;
    how.keepDraft = true;
    return how;
  }
  fs::path draftFile() const { return data() / "kelvoria" / CanvasDraftKeeper::kFileName; }
  // The canvas as a draft would keep it: every field but ids and loaded pictures.
  std::string canvasText() const {
    return CanvasDraft::write(canvas()->captureState(), CanvasDraftKeeper::roots());
  }
  std::string draftText() const { return readText(draftFile()); }
  static std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The writer works on a thread of its own: its result is waited for, never raced.
  void waitForTheWriter() {
    for (int i = 0; i < 2000 && editor->isWritingDraft(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(editor->isWritingDraft());
  }
  // Selects the rabbit ears and mirrors them: one recorded edit.
  void mirrorRabbit() {
    tapWorld(onScreen({60, 700}));
    tapWorld(onScreen({455, 640}));
    ASSERT_EQ(ZuRenderManager::SEL_ITEM, items(5).at(0)->getID());
    run("tap btn_edit_reverse\n");
  }
  void writeDraft(const std::string& text) {
    fs::create_directories(draftFile().parent_path());
    std::ofstream(draftFile(), std::ios::binary) << text;
  }
};

TEST_F(EditSceneDraftTest, AnEditIsWrittenOneDelayLaterAndEditsInBetweenJoinIt) {
  START_EDITOR();
  mirrorRabbit();
  frames(CanvasDraftKeeper::kWriteDelay / 2);
  run("tap btn_edit_copy\n");
  waitForTheWriter();
  EXPECT_FALSE(fs::exists(draftFile())) << "nothing before the delay";
  frames(CanvasDraftKeeper::kWriteDelay / 2 + 0.05);
  waitForTheWriter();
  ASSERT_TRUE(fs::exists(draftFile())) << "the first edit's delay is over";
  EXPECT_EQ(draftText(), canvasText()) << "with the copy made meanwhile";
  EXPECT_FALSE(fs::exists(draftFile().string() + ".tmp")) << "the working name is gone";

  // Selecting is no edit: nothing new is written.
  fs::remove(draftFile());
  tapWorld(onScreen({60, 700}));
  frames(CanvasDraftKeeper::kWriteDelay * 2);
  waitForTheWriter();
  EXPECT_FALSE(fs::exists(draftFile()));
}

TEST_F(EditSceneDraftTest, TheBackgroundWritesAtOnceAndAGallerySaveKeepsTheDraft) {
  START_EDITOR();
  mirrorRabbit();
  app->delegate().applicationDidEnterBackground();
  ASSERT_TRUE(fs::exists(draftFile())) << "on the disk when the pause returns";
  EXPECT_EQ(draftText(), canvasText());
  app->delegate().applicationWillEnterForeground();
  run("tap btn_save\nwait 0.5\n");
  frames(CanvasDraftKeeper::kWriteDelay * 2);
  waitForTheWriter();
  EXPECT_EQ(draftText(), canvasText()) << "saving the picture neither removes nor changes it";
}

TEST_F(EditSceneDraftTest, ARestartRestoresTheCanvasAndOneUndoGivesTheStartCanvas) {
  START_EDITOR();
  const std::string fresh = canvasText();
  mirrorRabbit();
  run("tap btn_edit_copy\n");
  const std::string left = canvasText();
  const std::vector<std::string> told = commands();
  stop();  // the exit writes the draft

  kv::LogCapture log;
  START_EDITOR(again());
  EXPECT_TRUE(log.contains("canvas draft restored: 4 items"));
  EXPECT_EQ(canvasText(), left);
  EXPECT_NE(editor->getChildByTag(CanvasDraftKeeper::kNoteTag), nullptr) << "the note shows";
  frames(CanvasDraftKeeper::kNoteSeconds + 0.1);
  EXPECT_EQ(editor->getChildByTag(CanvasDraftKeeper::kNoteTag), nullptr) << "and goes";
  EXPECT_EQ(editor->getCanvasHistory().undoSteps(), 1u);
  run("tap btn_undo\n");
  EXPECT_EQ(canvasText(), fresh);
  run("tap btn_redo\n");
  EXPECT_EQ(canvasText(), left);
  const std::vector<std::string> now = commands();
  ASSERT_GE(now.size(), told.size());
  EXPECT_EQ(std::vector<std::string>(now.end() - told.size(), now.end()), told)
      << "the same host commands as the first start, and none for the restore";

  // A start whose draft is the start canvas shows no note and has nothing to undo.
  run("tap btn_undo\n");
  stop();
  START_EDITOR(again());
  EXPECT_EQ(canvasText(), fresh);
  EXPECT_EQ(editor->getChildByTag(CanvasDraftKeeper::kNoteTag), nullptr);
  EXPECT_EQ(editor->getCanvasHistory().undoSteps(), 0u);
}

// The face chooser after a restart offers to edit the photo the user took, as it did before the
// end; one undo (the start canvas) takes the offer away again.
TEST_F(EditSceneDraftTest, ARestoredPhotoFaceKeepsItsEditOffer) {
  START_EDITOR();
  const kv::Vec2 stockFace(425, 330);
  tapWorld(onScreen({60, 700}));  // empty canvas: nothing selected
  doubleTapWorld(onScreen(stockFace));
  ASSERT_NE(EditSceneProbe(editor).getFacePopUp(), nullptr);
  run("tap btn_camera\nwait 0.1\nphoto " + std::string(KELVORIA_SOURCE_DIR) +
      "/assets/default/main_face.png\nidle\nwait 0.2\n");
  ASSERT_TRUE(EditSceneProbe(editor).isPhotoFace());
  stop();

  START_EDITOR(again());
  ASSERT_EQ(faces().size(), 1u);
  ASSERT_TRUE(faces()[0]->hasShader());
  EXPECT_TRUE(EditSceneProbe(editor).isPhotoFace());
  run("tap btn_undo\n");
  EXPECT_FALSE(EditSceneProbe(editor).isPhotoFace()) << "the start canvas shows the stock face";
}

TEST_F(EditSceneDraftTest, ABackKeyExitWritesTheDraft) {
  START_EDITOR();
  mirrorRabbit();
  const std::string left = canvasText();
  // Settle the start choice, the first press (and its Kakao popup), close the popup, leave.
  run("back\nback\nback\nback\n");
  ASSERT_EQ(editor->getRenderManager(), nullptr) << "the editor was left";
  waitForTheWriter();
  EXPECT_EQ(draftText(), left);
}

TEST_F(EditSceneDraftTest, AnAnimatedStickerComesBackPlaying) {
  START_EDITOR();
  installDefaultPackage();
  const std::string gif = package("tessun/_deco/deco/stars_6_88_46");
  ASSERT_TRUE(GIFSprite::isGifFile(gif));
  CanvasState state = canvas()->captureState();
  CanvasItemState stars = state.items.back();
  stars.path = gif;
  stars.partner = -1;
  stars.doubleTap = false;
  stars.zOrder = ZuRenderManager::getZOrder(6);
  stars.category = 6;
  state.items.push_back(stars);
  const std::string text = CanvasDraft::write(state, CanvasDraftKeeper::roots());
  stop();
  writeDraft(text);
  START_EDITOR(again());
  ASSERT_EQ(canvasText(), text);
  GIFSprite* player = nullptr;
  for (const auto& item : canvas()->getItems())
    if (item->getPath() == gif) player = item->getGifPlayer();
  ASSERT_NE(player, nullptr);
  const int shown = player->getShownFrame();
  frames(0.3);
  EXPECT_EQ(player->getShownFrame(), (shown + 1) % player->getFrameCount()) << "it plays on";
}

// Drafts that cannot be restored as they stand, as the next start meets them.
TEST_F(EditSceneDraftTest, HostileDraftsGiveTheDocumentedCanvas) {
  // A draft of the start canvas with the rabbit mirrored and a photo face, made by the app. The
  // photo lies below the storage root, as the host's face pictures do.
  const fs::path photo = data() / "host_faces" / "face.png";
  // The ears stand for a sticker of a downloaded package, which a case may take away.
  const fs::path sticker = data() / "kelvoria/.package/tester/ears/00/5_455_550_ears";
  auto place = [](const char* asset, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(fs::path(KELVORIA_SOURCE_DIR) / "assets/default" / asset, to,
                  fs::copy_options::overwrite_existing);
  };
  place("main_face.png", photo);
  START_EDITOR(EditorStart{.face = photo.string()});
  mirrorRabbit();
  stop();
  auto replace = [&](std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  const std::string good = replace(readText(draftFile()), "kelvoria/.package/main_deco_rabbit.png",
                                   "kelvoria/.package/tester/ears/00/5_455_550_ears");
  ASSERT_NE(good.find("host_faces/face.png"), std::string::npos) << good;
  // The ears alone: the draft of a canvas whose every picture may go.
  const std::string earsOnly = [&] {
    Json::Value root;
    std::string error;
    EXPECT_TRUE(kv::parseJsonText(good, kv::JsonDialect{}, root, error)) << error;
    Json::Value ears(Json::arrayValue);
    for (const Json::Value& item : root["items"])
      if (item["path"].asString().find("tester/ears") != std::string::npos) ears.append(item);
    EXPECT_EQ(ears.size(), 1u);
    ears[0]["partner"] = -1;
    root["items"] = ears;
    return Json::writeString(Json::StreamWriterBuilder(), root);
  }();
  struct Case {
    const char* name;
    std::function<void()> prepare;  // writes the draft and removes pictures
    const char* logLine;            // a part of a line the start logs
    std::function<void()> check;    // the canvas after the start
  };
  auto restoredWith = [&](size_t n) {
    return [&, n] { EXPECT_EQ(canvas()->getItems().size(), n); };
  };
  auto startCanvas = [&] {
    EXPECT_EQ(editor->getCanvasHistory().undoSteps(), 0u);
    EXPECT_EQ(editor->getChildByTag(CanvasDraftKeeper::kNoteTag), nullptr);
  };
  const std::vector<Case> cases = {
      {"as written", [&] { writeDraft(good); }, "canvas draft restored: 3 items", restoredWith(3)},
      {"the photo face stands in the stock face's picture",
       [&] {
         writeDraft(good);
         fs::remove(photo);
       },
       "face picture gone, the stock face in its place",
       [&] {
         ASSERT_EQ(faces().size(), 1u);
         EXPECT_EQ(faces()[0]->getPath(), ZuRenderManager::stockFacePath());
         EXPECT_EQ(faces()[0]->getPosition(), kv::Vec2(430, 600)) << "where the photo stood";
         EXPECT_TRUE(faces()[0]->isOnlyMove());
         EXPECT_FALSE(faces()[0]->hasShader());
       }},
      {"a sticker whose package went",
       [&] {
         writeDraft(good);
         fs::remove(sticker);
       },
       "picture gone, item left out", restoredWith(2)},
      {"no picture left",
       [&] {
         writeDraft(earsOnly);
         fs::remove(sticker);
       },
       "none of its pictures could be read", startCanvas},
      {"an unreadable picture",
       [&] {
         writeDraft(good);
         std::ofstream(sticker, std::ios::binary) << "not a picture";
       },
       "picture unreadable, item left out", restoredWith(2)},
      {"another version", [&] { writeDraft(replace(good, "\"version\" : 1", "\"version\" : 7")); },
       "canvas draft ignored: version 7", startCanvas},
      {"cut short", [&] { writeDraft(good.substr(0, good.size() * 2 / 3)); },
       "canvas draft ignored: not JSON", startCanvas},
      {"damaged", [&] { writeDraft(replace(good, "[", "{")); }, "canvas draft ignored",
       startCanvas},
      {"oversized", [&] { writeDraft(good + std::string(CanvasDraft::kMaxBytes, ' ')); },
       "canvas draft ignored: not a file of at most", startCanvas},
      {"a folder in its place",
       [&] {
         fs::remove(draftFile());
         fs::create_directories(draftFile());
       },
       "canvas draft ignored: not a file", startCanvas},
      {"a picture outside the root",
       [&] {
         writeDraft(replace(good, "kelvoria/.package/tester/ears/00/5_455_550_ears",
                            "../../../../../../etc/passwd"));
       },
       "a picture outside the storage root and the assets", startCanvas},
      {"a torn working file beside the draft",
       [&] {
         writeDraft(good);
         std::ofstream(draftFile().string() + ".tmp", std::ios::binary)
             << good.substr(0, good.size() / 2);
       },
       "canvas draft restored: 3 items", restoredWith(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    installStarterPictures();
    fs::remove_all(draftFile());
    place("main_face.png", photo);
    place("main_deco_rabbit.png", sticker);
    c.prepare();
    kv::LogCapture log;
    START_EDITOR(EditorStart{.face = photo.string(), .keepDraft = true});
    EXPECT_TRUE(log.contains(c.logLine)) << c.logLine;
    c.check();
    stop();
  }
}

}  // namespace
}  // namespace kvtest
