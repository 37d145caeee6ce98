// From the intro to the editor through real parts: the content server program on loopback, the
// simulated desktop host, the HTTP client and a headless frame. The host log shows the intro
// and banner notices with the default user code, the server sees the start-up request with its
// parameter, and the editor ends up on screen over the intro; and the runner program itself does
// the same against the shipped sample catalogue.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <vector>

#include "core/store/ZuHttp.h"
#include "support/Emulation.h"
#include "tests/startup/StartupTestSupport.h"

namespace startuptest {
namespace {

// The content server program as a child process on a free loopback port.
class ServerProcess {
 public:
  // `faults` are extra server options, e.g. {"--delay", "CMD001=1500"}.
  ServerProcess(const std::string& root, const std::string& logFile,
                const std::vector<std::string>& faults = {}) {
    const std::string program = KELVORIA_BINARY_DIR "/kelvoria-content-server";
    if (!fs::exists(program)) {
      error = "missing " + program + " (build the whole tree)";
      return;
    }
    int out[2];
    if (pipe(out) != 0) {
      error = "pipe failed";
      return;
    }
    std::vector<std::string> args = {"--root", root, "--port", "0", "--log", logFile};
    args.insert(args.end(), faults.begin(), faults.end());
    const kvtest::ProgramLine command(program, args);
    m_pid = fork();
    if (m_pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      command.exec();
      _exit(127);
    }
    close(out[1]);
    FILE* stream = fdopen(out[0], "r");
    char line[128] = {};
    // "listening on 127.0.0.1:PORT"
    if (!stream || !std::fgets(line, sizeof line, stream) ||
        std::sscanf(line, "listening on 127.0.0.1:%d", &port) != 1) {
      error = std::string("the server did not start: ") + line;
    }
    if (stream) std::fclose(stream);
  }
  ~ServerProcess() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  std::string actionUrl() const {
    return "http://127.0.0.1:" + std::to_string(port) + "/sticker309/action";
  }
  int port = 0;
  std::string error;

 private:
  pid_t m_pid = -1;
};

class EndToEndTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    if (IsSkipped()) return;
    writeFile(temp.path / "catalogue" / "catalogue.json", R"({
      "format": 1, "files_path": "/sticker309/files/",
      "user": {"code": "U20260101", "nickname": "Kelvo"}, "notice_no": 3,
      "notices": [{"type": "1", "markets": [
          {"market": "ONE", "version": "9.0.0", "url": "one://x"},
          {"market": "GO", "version": "3.0.9", "url": "market://go"}]}],
      "ads": [{"id": "ad1", "action": "2", "target": "http://example.invalid/",
               "image": "banners/ad1.png"}]})");
    serverLog = (temp.path / "requests.log").string();
    server = std::make_unique<ServerProcess>((temp.path / "catalogue").string(), serverLog);
    ASSERT_TRUE(server->error.empty()) << server->error;
    options.server = server->actionUrl();
  }
  void TearDown() override {
    StartupTest::TearDown();
    server.reset();
  }
  // Plays the intro and waits for the editor.
  void runToTheEditor() {
    frames(kIntroFrames);
    ASSERT_TRUE(hostGot("native_order\tshow_banner;0"));
    ASSERT_TRUE(runUntil([&] { return editorShown(); })) << "the editor never came";
    frames(2);
  }

  std::unique_ptr<ServerProcess> server;
  std::string serverLog;
};

TEST_F(EndToEndTest, FromTheIntroToTheEditor) {
  launch();
  ASSERT_TRUE(hostGot("native_order\tshow_intro;0"));
  runToTheEditor();
  EXPECT_EQ(ZuGlobalVal::USER_CODE, "U20260101");
  EXPECT_EQ(ZuGlobalVal::NICK_NAME, "Kelvo");
  EXPECT_EQ(ZuGlobalVal::NOTICE_NO, 3);
  ASSERT_EQ(ZuGlobalVal::m_vt_ad.size(), 1u);
  EXPECT_EQ(ZuGlobalVal::m_vt_ad[0].ad_id, "ad1");
  EXPECT_EQ(ZuGlobalVal::m_vt_ad[0].picture, "http://127.0.0.1:" + std::to_string(server->port) +
                                                 "/sticker309/files/banners/ad1.png");
  EXPECT_EQ(hostCount("native_order\tupdate;"), 0);
  // The intro stays under the editor, without the animation it no longer shows.
  EXPECT_EQ(kv::Director::getInstance()->getSceneCount(), 2u);
  ASSERT_NE(introScene::mImp, nullptr);
  EXPECT_EQ(introScene::mImp->getAnimation(), nullptr);

  const std::string requests = readFile(serverLog);
  EXPECT_NE(requests.find("param=0%7C0%7C000000"), std::string::npos) << requests;
  EXPECT_NE(requests.find(R"(["CMD","CMD001"])"), std::string::npos) << requests;
  EXPECT_NE(requests.find(R"(["ACCOUNT","tester"])"), std::string::npos) << requests;

  // The editor runs on top, and its back key leads out through the host: the first press only
  // settles the bottom menu, the next closes the first-run help overlay, then the first real
  // press (with the review popup), one more removes that popup, and the last one exits.
  ASSERT_NE(EditScene::mImp, nullptr);
  kv::Director* director = kv::Director::getInstance();
  for (int press = 0; press < 4; ++press)
    director->handleBackKey();
  EXPECT_TRUE(hostGot("native_order\tpre_app_exit;sdfsd"));
  EXPECT_FALSE(hostGot("native_order\tfinish;on"));
  director->handleBackKey();
  EXPECT_TRUE(hostGot("native_order\tfinish;on"));
  EXPECT_TRUE(director->isEnded());
}

TEST_F(EndToEndTest, EmptyAccountShowsItsMessageAndStillReachesTheEditor) {
  options.account = "";
  launch();
  ASSERT_NE(introMessage("intro_cpp_text00"), nullptr);
  frames(60);
  EXPECT_TRUE(introMessage("intro_cpp_text00")->isVisible());
  runToTheEditor();
  EXPECT_EQ(ZuGlobalVal::USER_CODE, "U20260101");
  const std::string requests = readFile(serverLog);
  EXPECT_NE(requests.find("param=0%7C0%7C000000"), std::string::npos) << requests;
}

// A server that drips its start-up answer a byte a second: once the command's deadline has
// passed, the intro shows its message for an unreachable server instead of waiting for ever.
TEST_F(EndToEndTest, ADrippingStartUpAnswerEndsInTheMessage) {
  ServerProcess dripping((temp.path / "catalogue").string(), serverLog, {"--rate", "CMD001=1"});
  ASSERT_TRUE(dripping.error.empty()) << dripping.error;
  options.server = dripping.actionUrl();
  launch();
  struct Restore {
    ~Restore() {
      ZuHttp::getInstance()->setDeadlines(ZuHttp::kCommandDeadline, ZuHttp::kPictureDeadline);
    }
  } restore;
  ZuHttp::getInstance()->setDeadlines(std::chrono::milliseconds(1500), ZuHttp::kPictureDeadline);
  frames(kIntroFrames);
  ASSERT_TRUE(runUntil([&] { return introMessage("intro_cpp_text01") != nullptr; }));
  EXPECT_FALSE(editorShown());
  EXPECT_NE(readFile(serverLog).find(R"(["CMD","CMD001"])"), std::string::npos);
}

TEST_F(EndToEndTest, OutdatedAppGetsTheUpdateNoticeAndStays) {
  options.version = "3.0.1";
  launch();
  frames(kIntroFrames);
  ASSERT_TRUE(runUntil([&] { return hostCount("native_order\tupdate;") > 0; }));
  EXPECT_TRUE(hostGot("native_order\tupdate;market://go"));
  frames(30);
  EXPECT_FALSE(editorShown());
  EXPECT_TRUE(ZuGlobalVal::m_vt_ad.empty());
  EXPECT_EQ(ZuGlobalVal::USER_CODE, "0");
}

// The runner program as `./dev run` starts it without a display: the shipped sample catalogue on
// loopback, the intro, the start-up request and the editor on top, seen through the runner's own
// host log and widget tree. The second case answers the start-up request late: `idle` waits for
// it in real time instead of spending its bound on frames, whatever the machine's speed. The
// third names its files relative to the folder it is started in, as a person at a shell does:
// the storage root must not be taken for a folder inside the assets.
struct RunnerCase {
  const char* name;
  std::vector<std::string> faults;
  const char* script;
  bool relativePaths = false;
};

// Test names carry the case's name instead of its bytes.
void PrintTo(const RunnerCase& c, std::ostream* out) {
  *out << c.name;
}

class RunnerEndToEnd : public ::testing::TestWithParam<RunnerCase> {};

TEST_P(RunnerEndToEnd, TheRunnerGoesFromTheIntroToTheEditor) {
  if (!kv::HeadlessGLView::create(64, 64)) GTEST_SKIP() << "no headless GL (EGL) on this machine";
  const std::string runner = KELVORIA_BINARY_DIR "/kelvoria";
  ASSERT_TRUE(fs::exists(runner)) << "missing " << runner << " (build the whole tree)";
  TempDir temp;
  const fs::path requests = temp.path / "requests.log";
  ServerProcess server(KELVORIA_SOURCE_DIR "/tools/content-server/sample", requests.string(),
                       GetParam().faults);
  ASSERT_TRUE(server.error.empty()) << server.error;
  const fs::path hostLog = temp.path / "host.log";
  const fs::path tree = temp.path / "tree.txt";
  const fs::path script = temp.path / "script.txt";
  const fs::path shot = temp.path / "shot.png";
  writeFile(script, std::string(GetParam().script) + "tree " + tree.string() + "\n");
  // Relative names are taken from the folder the runner starts in.
  auto name = [&](const fs::path& path) {
    return GetParam().relativePaths ? path.filename().string() : path.string();
  };
  const std::string command = "cd " + temp.path.string() + " && " + kvtest::programCommand(runner) +
                              " --headless --data " + name(temp.path / "data") + " --server " +
                              server.actionUrl() + " --host-log " + name(hostLog) + " --script " +
                              name(script) + " --shot " + name(shot) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

  const std::string host = readFile(hostLog);
  const size_t intro = host.find("native_order\tshow_intro;0\n");
  const size_t banner = host.find("native_order\tshow_banner;0\n");
  ASSERT_NE(intro, std::string::npos) << host;
  ASSERT_NE(banner, std::string::npos) << host;
  EXPECT_LT(intro, banner);
  EXPECT_NE(readFile(requests).find("param=0%7C0%7C000000"), std::string::npos);
  // The editor's save button is on the running scene.
  EXPECT_NE(readFile(tree).find("name=\"btn_save\""), std::string::npos) << readFile(tree);
  // The starter pictures the intro unpacked into the storage root are on the canvas.
  EXPECT_EQ(output.find("cannot read"), std::string::npos) << output;
  EXPECT_EQ(output.find("item not placed"), std::string::npos) << output;
  EXPECT_TRUE(fs::exists(shot)) << output;
}

// A 1.5 s answer is far more than the frames of `idle 5` take headless on any machine, and well
// inside its 5 real seconds.
INSTANTIATE_TEST_SUITE_P(
    Answers, RunnerEndToEnd,
    ::testing::Values(RunnerCase{"Prompt", {}, "wait 2.5\nidle 5\nwait 0.5\n"},
                      RunnerCase{
                          "Late", {"--delay", "CMD001=1500"}, "wait 2.5\nidle 5\nwait 0.5\n"},
                      RunnerCase{"RelativePaths", {}, "wait 2.5\nidle 5\nwait 0.5\n", true}),
    [](const ::testing::TestParamInfo<RunnerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace startuptest
