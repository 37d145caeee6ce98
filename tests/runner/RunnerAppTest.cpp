// The app in the real runner binary against the sample shop on loopback: what the runner prints,
// where the headless demo of tools/run-app.sh keeps its data, what the simulated host keeps and
// shows, and what the sample shop answers.
#include <gtest/gtest.h>

#include <httplib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "hosts/desktop/HostNotice.h"
#include "hosts/headless/HeadlessGLView.h"
#include "runner/RunnerTestSupport.h"
#include "tools/content-server/ContentServer.h"

using namespace runnertest;

namespace {

const std::string kSample = KELVORIA_SOURCE_DIR "/tools/content-server/sample";
// From the intro to the editor, then the first-start help closed. `idle` returns once the
// start-up answer is in; its wide bound only matters for a machine too loaded to answer in time.
const std::string kToTheEditor = "wait 2.5\nidle 60\nwait 0.5\ntap btn_close\nwait 0.3\n";

class RunnerAppTest : public RunnerTest {
 protected:
  void SetUp() override {
    RunnerTest::SetUp();
    if (!kv::HeadlessGLView::create(64, 64)) GTEST_SKIP() << "no headless GL (EGL) here";
    kvserver::ContentServer::Options options;
    options.root = kSample;
    server = std::make_unique<kvserver::ContentServer>(options);
    std::string error;
    ASSERT_TRUE(server->start(error)) << error;
  }
  void TearDown() override {
    if (server) server->stop();
    RunnerTest::TearDown();
  }

  // The app with the shop's address and the given options and script.
  RunResult runApp(const std::string& args, const std::string& script) {
    return run("--headless --server " + server->actionUrl() + " " + args + " --script " +
               writeScript(script));
  }

  // The getGlobalVal answer of the last run holds "lang":LANG.
  bool answeredLanguage(const std::string& lang) const {
    return appLog().find("\"lang\":\"" + lang + "\"") != std::string::npos;
  }

  std::unique_ptr<kvserver::ContentServer> server;
};

TEST_F(RunnerAppTest, OneLinePerOutcomeAndTheAppLogInTheDataFolder) {
  const std::string first = (dir / "first.png").string(), last = (dir / "last.png").string();
  RunResult r =
      runApp("--shot " + last, kToTheEditor + "shot " + first + "\ntap btn_save\nwait 0.5\n");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> lines = linesOf(r.output);
  ASSERT_EQ(lines.size(), 4u) << r.output;
  EXPECT_EQ(lines[0], "screenshot: " + first);
  const std::string saved = "saved picture: " + (data() / "sticker_gallery").string() + "/";
  ASSERT_EQ(lines[1].rfind(saved, 0), 0u) << lines[1];
  EXPECT_TRUE(fs::is_regular_file(lines[1].substr(std::string("saved picture: ").size())));
  EXPECT_EQ(lines[2], "screenshot: " + last);
  EXPECT_EQ(lines[3], "ended: the script ran to its end");
  EXPECT_TRUE(fs::is_regular_file(first) && fs::is_regular_file(last));
  // The app's own lines went to the log file only.
  EXPECT_NE(appLog().find("simulated host: native_order show_intro;0"), std::string::npos);

  r = runApp("--verbose", "wait 0.2\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("simulated host: native_order show_intro;0"), std::string::npos)
      << r.output;
  EXPECT_NE(appLog().find("simulated host: native_order show_intro;0"), std::string::npos);
}

TEST_F(RunnerAppTest, TheDemoOfRunAppKeepsToADataFolderOfItsOwn) {
  // As `./dev run` without a display, with a home of this test's own: the demo must not use up
  // the first start of the real data folder, and every demo run starts afresh (it closes the
  // first-start help, so a second run over used data would fail).
  const fs::path out = dir / "out", home = dir / "home";
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME HOME=" + home.string() +
      " KELVORIA_EMULATOR='" + std::string(kvtest::kEmulator) + "'" +
      " KELVORIA_BUILD=" KELVORIA_BINARY_DIR " KELVORIA_OUT=" + out.string() +
      " " KELVORIA_SOURCE_DIR "/tools/run-app.sh";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const RunResult r = runCommand(command);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<std::string> lines = linesOf(r.output);
    EXPECT_LE(lines.size(), 5u) << r.output;
    const fs::path demoData = out / "demo-data";
    EXPECT_NE(r.output.find("data folder " + demoData.string()), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("saved picture: " + (demoData / "sticker_gallery").string() + "/"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("screenshot: " + (out / "demo.png").string()), std::string::npos);
    EXPECT_NE(r.output.find("ended: the script ran to its end"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(demoData / "kelvoria.log"));
    EXPECT_FALSE(fs::exists(home / ".local/share/kelvoria")) << "the real data folder was used";
  }
}

// `command` with its stdout sent to `stdoutFile`, so that runCommand reads its stderr alone.
std::string stderrOnly(const std::string& command, const std::string& stdoutFile = "/dev/null") {
  return "sh -c '" + command + " 2>&1 >" + stdoutFile + "'";
}

// What the runner says on stderr about the start-up request.
TEST_F(RunnerAppTest, TheRunnerSaysOnStderrWhenTheStartUpGotNoAnswer) {
  struct Case {
    std::string what, server, complaint;
  };
  const Case cases[] = {
      {"no --server", "", "kelvoria: the start-up could not reach a server: no --server given"},
      {"a wrong address", server->baseUrl() + "/nowhere",
       "kelvoria: the start-up could not reach its server " + server->baseUrl() +
           "/nowhere: status 404"},
      {"the shop's address", server->actionUrl(), ""},
  };
  const std::string script = writeScript("wait 2.5\nidle 60\nwait 0.5\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string serverOption = c.server.empty() ? "" : " --server " + c.server;
    const RunResult r = runCommand(
        stderrOnly(kvtest::programCommand(KELVORIA_BINARY_DIR "/kelvoria") + " --data " +
                   data().string() + " --headless" + serverOption + " --script " + script));
    EXPECT_EQ(r.status, 0) << r.output;
    if (c.complaint.empty()) {
      EXPECT_EQ(r.output, "");
    } else {
      const std::vector<std::string> lines = linesOf(r.output);
      ASSERT_EQ(lines.size(), 1u) << r.output;
      EXPECT_EQ(lines[0].rfind(c.complaint, 0), 0u) << lines[0];
    }
  }
}

// The README's example, as it stands there (its command and its my.txt), against the sample shop
// through tools/run-app.sh as `./dev run` runs it: the editor opens.
TEST_F(RunnerAppTest, TheReadmeExampleReachesTheEditor) {
  const std::string readme = readFile(KELVORIA_SOURCE_DIR "/README.md");
  const std::string commandStart = "./dev run --headless";
  const size_t at = readme.find("\n" + commandStart);
  ASSERT_NE(at, std::string::npos) << "no `" << commandStart << "` example in the README";
  std::string args = readme.substr(at + 1 + std::string("./dev run").size());
  args = args.substr(0, args.find('\n'));
  const size_t from = readme.find("# my.txt");
  ASSERT_NE(from, std::string::npos) << "no my.txt in the README";
  const std::string myTxt = readme.substr(from, readme.find("```", from) - from);
  ASSERT_NE(args.find(" --script my.txt"), std::string::npos) << args;
  ASSERT_NE(args.find(" --shot out.png"), std::string::npos) << args;
  const std::string tree = (dir / "tree.txt").string(), shot = (dir / "out.png").string();
  args.replace(args.find("my.txt"), 6, writeScript(myTxt + "tree " + tree + "\n", "my.txt"));
  args.replace(args.find("out.png"), 7, shot);

  const RunResult r = runCommand(stderrOnly(
      "env -u DISPLAY -u WAYLAND_DISPLAY KELVORIA_BUILD=" KELVORIA_BINARY_DIR " KELVORIA_OUT=" +
          (dir / "out").string() + " KELVORIA_EMULATOR=\"" + std::string(kvtest::kEmulator) +
          "\" " KELVORIA_SOURCE_DIR "/tools/run-app.sh --data " + data().string() + args,
      (dir / "stdout.txt").string()));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "") << "nothing on stderr";
  const std::string output = readFile(dir / "stdout.txt");
  EXPECT_NE(output.find("screenshot: " + shot), std::string::npos) << output;
  EXPECT_NE(output.find("ended: the script ran to its end"), std::string::npos) << output;
  EXPECT_EQ(output.find("headless demo"), std::string::npos) << "the script ran, not the demo";
  EXPECT_NE(readFile(tree).find("btn_save"), std::string::npos) << "the editor is shown";
  kv::Image picture;
  ASSERT_TRUE(picture.initWithFile(shot));
  EXPECT_EQ(picture.getWidth(), 640);
  EXPECT_EQ(picture.getHeight(), 960);
}

TEST_F(RunnerAppTest, TheLanguagePickedInTheAppIsKeptAndLangGivenWins) {
  RunResult r = runApp("", kToTheEditor +
                               "tap btn_option\nwait 0.3\ntap btn_language\nwait 0.3\n"
                               "tap btn_japan\nwait 0.2\n");
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(answeredLanguage("EN")) << appLog();
  EXPECT_NE(readFile(data() / "host_settings.json").find("\"JA\""), std::string::npos);

  struct Case {
    std::string what, args, settings, answered;
  };
  const Case cases[] = {
      {"the picked language at the next start", "", "", "JA"},
      {"--lang wins", "--lang KO", "", "KO"},
      {"--lang leaves the picked language kept", "", "", "JA"},
      {"a damaged file is ignored", "", "{\"lang\": 7", "EN"},
      {"an unknown language is ignored", "", "{\"lang\": \"FR\"}", "EN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.settings.empty()) std::ofstream(data() / "host_settings.json") << c.settings;
    r = runApp(c.args, "wait 0.1\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(answeredLanguage(c.answered)) << appLog();
  }
}

TEST_F(RunnerAppTest, WhatAPhoneWouldShowAppearsOverTheSceneAndGoes) {
  const std::string before = (dir / "before.png").string(), during = (dir / "during.png").string(),
                    after = (dir / "after.png").string(), saved = (dir / "saved.png").string();
  const std::string hostLog = (dir / "host.log").string();
  RunResult r =
      runApp("--host-log " + hostLog,
             kToTheEditor + "shot " + before + "\ntap btn_gallery\nwait 0.2\nshot " + during +
                 "\nwait 2.5\nshot " + after + "\ntap btn_save\nwait 0.2\nshot " + saved + "\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(readFile(hostLog).find("native_order\tgallery;U20130129001;Kelvo;aaa\n"),
            std::string::npos);
  EXPECT_NE(readFile(hostLog).find("native_order\tshow_detail_gallery;U20130129001;Kelvo\n"),
            std::string::npos);
  kv::Image shots[4];
  const std::string* files[] = {&before, &during, &after, &saved};
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(shots[i].initWithFile(*files[i]));
  // The note's dark box starts 150 points below the top and spans the frame but 40 on each side.
  auto dark = [](const kv::Image& image, int x, int y) {
    const uint8_t* p = pixel(image, x, y);
    return p[0] < 90 && p[1] < 90 && p[2] < 100;
  };
  int darkBefore = 0, darkDuring = 0, darkAfter = 0, darkSaved = 0;
  for (int x = 50; x < 590; x += 20) {
    darkBefore += dark(shots[0], x, 158);
    darkDuring += dark(shots[1], x, 158);
    darkAfter += dark(shots[2], x, 158);
    darkSaved += dark(shots[3], x, 158);
  }
  EXPECT_EQ(darkBefore, 0);
  EXPECT_EQ(darkDuring, 27) << "the note is shown";
  EXPECT_EQ(darkAfter, 0) << "the note has gone";
  EXPECT_EQ(darkSaved, 27) << "saving shows the host's note too";

  // The app closing itself, on a first start: in the editor the first back press closes the
  // bottom menu, the second opens the review popup, the third closes it, the fourth sends
  // "finish;".
  r = runApp("--data " + (dir / "fresh").string(),
             kToTheEditor + "back\nwait 0.1\nback\nwait 0.1\nback\nwait 0.1\nback\nwait 1\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("ended: the app sent finish;"), std::string::npos) << r.output;
}

TEST(HostNoticeText, NamesWhatThePhoneWouldDo) {
  struct Case {
    std::string command, text;
  };
  const Case cases[] = {
      {"gallery;U123;Kelvo;aaa", "Gallery for U123"},
      {"show_detail_gallery;U123;Kelvo", "Picture saved: showing it in the gallery"},
      {"show_detail_gallery;;", "Picture saved: showing it in the gallery"},
      {"open_url;http://127.0.0.1:8080/a;b?x=1;aaa", "Opening http://127.0.0.1:8080/a;b?x=1"},
      {"open_url;", "Opening "},
      {"review;U1;Kelvo;aaa", "Opening the review page"},
      {"install_market;quenby", "Store page of quenby"},
      {"notice;U1;Kelvo;aaa", "Opening the notice page"},
      {"contact_us;02:00;U1;aaa", "Opening the contact form"},
      {"fanpage;U1;Kelvo;aaa", "Opening the fan page"},
      {"recomm;U1;Kelvo;aaa", "Opening the recommended apps"},
      {"app_ferrow;U1;Kelvo;aaa", "Opening the app ferrow"},
      {"finish;on", "Closing the app"},
      {"show_intro;0", ""},
      {"scan_image;/x.png", ""},
      {"floating_on;U1;Kelvo;aaa", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kvdesk::HostNotice::textFor(c.command), c.text) << c.command;
}

// The sample shop names its own address (it runs on a free port) in web targets and answers
// banner and ad pictures in the request's language.
TEST_F(RunnerAppTest, TheSampleShopAnswersItsOwnAddressInTheRequestsLanguage) {
  httplib::Client client("127.0.0.1", server->port());
  const std::string files = server->baseUrl() + "/sticker309/files/";
  struct Case {
    std::string header, lang;
  };
  for (const Case& c :
       {Case{"KO", "ko"}, Case{"EN", "en"}, Case{"ZH", "zh"}, Case{"JA", "ja"}, Case{"FR", "en"}}) {
    SCOPED_TRACE(c.header);
    auto ask = [&](const char* command) {
      auto res = client.Get("/sticker309/action", {{"CMD", command}, {"LANGUAGE", c.header}});
      return res && res->status == 200 ? res->body : std::string("no answer");
    };
    const std::string startup = ask("CMD001"), banners = ask("CMD008");
    EXPECT_NE(startup.find("|2||" + files + "ads/ad_web_" + c.lang + ".png|" + files +
                           "ads/ad_web_" + c.lang + ".png|"),
              std::string::npos)
        << startup;
    EXPECT_NE(startup.find(files + "ads/ad_wedding_" + c.lang + ".png"), std::string::npos);
    EXPECT_NE(banners.find("|" + files + "banners/banner_web_" + c.lang + ".png|2|"),
              std::string::npos)
        << banners;
    EXPECT_NE(banners.find(files + "banners/banner_fairy_" + c.lang + ".png"), std::string::npos);
    EXPECT_EQ(startup.find(":8080"), std::string::npos);
    EXPECT_EQ(banners.find(":8080"), std::string::npos);
  }
  // What the app reads at start-up in the runner.
  const RunResult r = runApp("--lang ZH", "wait 2.5\nidle 60\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(appLog().find(files + "ads/ad_web_zh.png"), std::string::npos) << appLog();
}

}  // namespace
