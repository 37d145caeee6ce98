// The picture in progress across runs of the real runner: composed with every kind of edit, the
// run ended, started again: the same canvas (draft and pixels), one undo gives the start canvas
// and redo brings the picture back; the process killed (SIGKILL) at script points before, during
// and after an edit's delay: the next start shows the last or the one-before-last recorded
// state and nothing damaged; the back-key exit; the background followed by a kill.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include "engine/render/Image.h"
#include "hosts/headless/HeadlessGLView.h"
#include "runner/RunnerTestSupport.h"
#include "tools/content-server/ContentServer.h"

namespace runnertest {
namespace {

// A shop without ad banners: later starts open no popup over the editor.
constexpr const char* kCatalogue =
    R"({"format": 1, "files_path": "/sticker309/files/", "user": {"code": "U1", "nickname": "K"},
    "notice_no": 0, "notices": [], "ads": [], "banners": [], "packages": []})";
const std::string kFirstStart = "wait 2.5\nidle 60\nwait 0.5\ntap btn_close\nwait 0.5\n";
// Every later start: no help.
const std::string kStartAgain = "wait 2.5\nidle 60\nwait 0.5\n";
// Past the draft's delay, and its write waited for.
const std::string kSettle = "wait 1.5\nidle\n";
// A spot of the canvas no item covers in any state below: a tap there selects nothing.
const std::string kDeselect = "down 0 24 260\nup 0 24 260\nwait 0.2\n";
// The kill runs use a small frame: the same script in a quarter of the pixels.
constexpr float kKillScale = 0.5f;
const std::string kKillFrame = "--frame 320x568 ";
// The canvas band of a 640 x 1136 frame (rows from the top), under the note's place.
constexpr int kCanvasTop = 236, kCanvasBottom = 876;

struct Edit {
  const char* name;
  std::string script;
};

// A touch line at a point of a 640-pixel-wide frame, on a frame `scale` times as wide.
std::string touch(const char* what, int x, int y, float scale) {
  return std::string(what) + " " + std::to_string(int(x * scale)) + " " +
         std::to_string(int(y * scale)) + "\n";
}

// Each kind of edit, in an order in which each acts on what the ones before left; touches in
// the pixels of a frame `scale` times 640 x 1136.
std::vector<Edit> edits(float scale = 1) {
  const std::string photo = KELVORIA_SOURCE_DIR "/assets/demo/photo.jpg";
  auto t = [scale](const char* what, int x, int y) { return touch(what, x, y, scale); };
  const std::string deselect = t("down 0", 24, 260) + t("up 0", 24, 260) + "wait 0.2\n";
  return {
      {"body placed", "tap btn_body\nwait 0.3\ntap tab_school\nwait 0.3\ntap item_0\nwait 0.3\n"},
      {"decoration placed", "tap btn_deco\nwait 0.3\ntap tab_3\nwait 0.3\ntap item_1\nwait 0.3\n"},
      {"drag", deselect + t("down 0", 345, 410) + t("move 0", 365, 400) + t("move 0", 385, 380) +
                   t("up 0", 385, 380)},
      {"turn and scale", t("down 0", 385, 380) + t("down 1", 465, 380) + t("move 1", 475, 360) +
                             t("move 1", 490, 340) + t("up 1", 490, 340) + t("up 0", 385, 380)},
      {"mirror", "tap btn_edit_reverse\n"},
      {"copy", "tap btn_edit_copy\n"},
      {"delete", "tap btn_edit_del\n"},
      {"face replaced", deselect + t("down 0", 180, 700) + t("up 0", 180, 700) +
                            t("down 0", 180, 700) + t("up 0", 180, 700) +
                            "wait 0.2\ntap btn_camera\nphoto " + photo + "\nidle\nwait 0.3\n"},
      {"brightness", deselect + t("down 0", 180, 700) + t("up 0", 180, 700) +
                         t("down 0", 300, 966) + t("move 0", 340, 966) + t("move 0", 400, 966) +
                         t("up 0", 400, 966)},
  };
}

class DraftRunnerTest : public RunnerTest {
 protected:
  void SetUp() override {
    RunnerTest::SetUp();
    if (!kv::HeadlessGLView::create(64, 64)) GTEST_SKIP() << "no headless GL (EGL) here";
    ASSERT_TRUE(fs::exists(KELVORIA_BINARY_DIR "/kelvoria")) << "build the whole tree";
    fs::create_directories(dir / "shop");
    std::ofstream(dir / "shop" / "catalogue.json") << kCatalogue;
    kvserver::ContentServer::Options options;
    options.root = (dir / "shop").string();
    server = std::make_unique<kvserver::ContentServer>(options);
    std::string error;
    ASSERT_TRUE(server->start(error)) << error;
    makeInstalledData();
  }

  // The data folder after a first start (default packages unpacked, the help seen), which every
  // run starts from. The menu orders body packages by the time their icon was written, which a
  // fresh unpacking leaves to chance within a second: the school package is made the newest,
  // so its tab is always the first one and on screen.
  void makeInstalledData() {
    RunResult first = runApp(kFirstStart, kKillFrame);
    ASSERT_EQ(first.status, 0) << first.output;
    const fs::path icon = data() / "kelvoria/.package/mellow/school/icon";
    ASSERT_TRUE(fs::exists(icon));
    fs::last_write_time(icon, fs::file_time_type::clock::now() + std::chrono::hours(24));
    fs::rename(data(), installed());
    freshData();
  }
  fs::path installed() const { return dir / "installed"; }
  // The data folder as the first start left it, times of files included.
  void freshData() {
    fs::remove_all(data());
    ASSERT_EQ(
        std::system(("cp -a '" + installed().string() + "' '" + data().string() + "'").c_str()), 0);
  }
  void TearDown() override {
    if (server) server->stop();
    RunnerTest::TearDown();
  }

  RunResult runApp(const std::string& script, const std::string& options = "") {
    return run("--headless " + options + "--server " + server->actionUrl() + " --script " +
               writeScript(script));
  }
  fs::path draftFile() const { return data() / "kelvoria" / "canvas_draft.json"; }
  std::string draft() const { return fs::exists(draftFile()) ? readFile(draftFile()) : ""; }
  std::string shot(const std::string& name) const { return (dir / name).string(); }
  // The rows of the canvas band of a screenshot.
  std::vector<uint8_t> canvasBand(const std::string& name) const {
    kv::Image image;
    EXPECT_TRUE(image.initWithFile(shot(name))) << name;
    if (!image.getData() || image.getHeight() < kCanvasBottom) return {};
    const size_t row = size_t(image.getWidth()) * 4;
    return std::vector<uint8_t>(image.getData() + kCanvasTop * row,
                                image.getData() + kCanvasBottom * row);
  }
  // The whole composing script, each edit followed by `after(i)`.
  std::string compose(const std::function<std::string(size_t)>& after) {
    std::string script;
    const std::vector<Edit> all = edits();
    for (size_t i = 0; i < all.size(); ++i)
      script += "# " + std::string(all[i].name) + "\n" + all[i].script + after(i);
    return script;
  }

  std::unique_ptr<kvserver::ContentServer> server;
};

TEST_F(DraftRunnerTest, ARestartShowsTheCanvasLeftAndOneUndoGivesTheStartCanvas) {
  RunResult first = runApp(kStartAgain + "shot " + shot("start.png") + "\n" +
                           compose([](size_t) { return kSettle; }) + kDeselect + "shot " +
                           shot("before.png") + "\n");
  ASSERT_EQ(first.status, 0) << first.output;
  const std::string left = draft();
  ASSERT_FALSE(left.empty()) << "the end of the run wrote the draft";

  RunResult again =
      runApp(kStartAgain + "shot " + shot("note.png") + "\nwait 3.5\nshot " + shot("after.png") +
             "\nkey ctrl+z\nwait 0.2\nshot " + shot("undone.png") +
             "\nkey ctrl+y\nwait 0.2\nshot " + shot("redone.png") + "\n");
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_NE(appLog().find("canvas draft restored"), std::string::npos) << appLog();
  EXPECT_EQ(draft(), left) << "the canvas taken from the draft is the one left";
  EXPECT_EQ(canvasBand("after.png"), canvasBand("before.png"));
  EXPECT_EQ(canvasBand("undone.png"), canvasBand("start.png")) << "one undo: the start canvas";
  EXPECT_EQ(canvasBand("redone.png"), canvasBand("before.png"));
  EXPECT_NE(readFile(shot("note.png")), readFile(shot("after.png"))) << "the note showed";
}

TEST_F(DraftRunnerTest, ABackKeyExitKeepsThePicture) {
  const std::string leave = "back\nback\nback\nback\n";  // settle, press, Kakao popup, leave
  RunResult first = runApp(kStartAgain + edits()[0].script + kDeselect + leave);
  ASSERT_EQ(first.status, 0) << first.output;
  ASSERT_NE(first.output.find("ended: the app sent finish;"), std::string::npos) << first.output;
  const std::string left = draft();
  ASSERT_FALSE(left.empty()) << "the exit wrote the draft";
  RunResult again = runApp(kStartAgain);
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_NE(appLog().find("canvas draft restored"), std::string::npos) << appLog();
  EXPECT_EQ(draft(), left);
}

TEST_F(DraftRunnerTest, TheBackgroundWritesBeforeAKill) {
  // The edit's delay has not run out when the app goes to the background and is killed there.
  RunResult first = runApp(kStartAgain + edits()[0].script + "background\nkill\n");
  ASSERT_NE(first.status, 0) << "killed";
  const std::string left = draft();
  ASSERT_FALSE(left.empty()) << "the background wrote the draft";
  RunResult again = runApp(kStartAgain);
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_NE(appLog().find("canvas draft restored"), std::string::npos) << appLog();
  EXPECT_EQ(draft(), left);
}

// Killed at script points around one edit: right after it and halfway through its delay (the
// draft is then the state before the edit, or none before the first, or the edit's own state
// when its write was already on the way), and once its write is done (the state after it). The
// next start takes the draft whole.
class DraftKillTest : public DraftRunnerTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(DraftKillTest, AKillLeavesTheLastOrTheOneBeforeLastRecordedState) {
  const std::vector<Edit> all = edits(kKillScale);
  const size_t edit = GetParam();
  std::string before = kStartAgain;
  for (size_t j = 0; j < edit; ++j)
    before += all[j].script + kSettle;
  auto killedAfter = [&](const std::string& script) {
    freshData();
    RunResult r = runApp(script + "kill\n", kKillFrame);
    EXPECT_NE(r.status, 0) << "killed: " << r.output;
    EXPECT_FALSE(fs::exists(draftFile().string() + ".tmp")) << "no working file is left";
    return draft();
  };
  const std::string previous = killedAfter(before);
  const std::string last = killedAfter(before + all[edit].script + kSettle);
  ASSERT_FALSE(last.empty());
  ASSERT_NE(last, previous) << "the edit was recorded";
  // The last point: the next start takes the last state.
  RunResult again = runApp(kStartAgain, kKillFrame);
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(appLog().find("canvas draft ignored"), std::string::npos) << appLog();
  EXPECT_EQ(draft(), last);

  // Before the delay is over the draft is normally the state before the edit; an edit whose
  // script outlasts the delay may already be on the disk, and a kill may meet the writer at any
  // moment. Either recorded state is right, never anything else.
  for (const std::string point : {"", "wait 0.5\n"}) {
    SCOPED_TRACE("[" + point + "kill]");
    const std::string left = killedAfter(before + all[edit].script + point);
    EXPECT_TRUE(left == previous || left == last) << left;
    RunResult r = runApp(kStartAgain, kKillFrame);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(appLog().find("canvas draft ignored"), std::string::npos) << appLog();
    EXPECT_EQ(draft(), left) << "the start took the draft as it was";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEdit, DraftKillTest, ::testing::Range(size_t(0), edits().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name = edits()[info.param].name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace runnertest
