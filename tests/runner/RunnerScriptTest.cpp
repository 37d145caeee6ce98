// End-to-end runs of the desktop runner binary: options, scripts and screenshots.
#include <gtest/gtest.h>

#include <string>

#include "runner/RunnerTestSupport.h"

using namespace runnertest;

namespace {

using RunnerScriptTest = RunnerTest;

// Is the pixel at (x, y) (top-left origin) close to the warm background of the demo?
bool isBackground(const kv::Image& img, int x, int y) {
  // Pixels are four bytes each, stored row by row from the top: in a 640-wide picture (190, 624)
  // starts at byte (624 * 640 + 190) * 4 = 1598200. Nothing checks bounds, so the point must lie
  // inside the picture.
  const uint8_t* p = img.getData() + (y * img.getWidth() + x) * 4;
  // All three channels must be bright, and green and blue less than 12 apart: (250, 240, 235)
  // passes, (255, 255, 240) does not.
  return p[0] > 240 && p[1] > 230 && p[2] > 225 && std::abs(p[1] - p[2]) < 12;
}

TEST_F(RunnerScriptTest, DragInTheDemoThenScreenshotOnAnotherFrame) {
  // Frame 640 x 960 is 640 x 960 design points; the demo's lower-left tile sits at world
  // (190, 336), frame (190, 624). Drag it 250 points to the right and 214 up.
  std::string script = writeScript(
      "# drag one tile\n"
      "down 0 190 624\n"
      "move 0 300 500\n"
      "move 0 440 410   # trailing comment\n"
      "up 0 440 410\n"
      "wait 0.25\n");
  std::string shot = (dir / "shot.png").string();
  RunResult r =
      run("--headless --frame 640x960 --demo engine --script " + script + " --shot " + shot);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("screenshot: " + shot), std::string::npos) << r.output;
  kv::Image img;
  ASSERT_TRUE(img.initWithFile(shot));
  EXPECT_EQ(img.getWidth(), 640);
  EXPECT_EQ(img.getHeight(), 960);
  EXPECT_TRUE(isBackground(img, 190, 624)) << "the tile left its place";
  EXPECT_FALSE(isBackground(img, 440, 410)) << "the tile arrived under the finger";
  // The log counts y from the bottom, the script from the top: 960 - 410 = 550.
  EXPECT_NE(appLog().find("demo: tile dropped at (440, 550)"), std::string::npos) << appLog();
}

TEST_F(RunnerScriptTest, BadOptionsAndMalformedScriptsExitWithStatusTwo) {
  struct Case {
    std::string args;
    std::string message;
  };
  std::string bad = writeScript("wait 0.1\n\nmove 0 10\n");
  // run() puts these arguments last on the command line, which is what leaves `--script` without a
  // value.
  const Case cases[] = {
      {"--headless --frame 640by960", "bad --frame value"},
      {"--headless --zoom -1", "bad --zoom"},
      {"--headless --nonsense", "unknown option '--nonsense'"},
      {"--headless --script", "needs a value"},
      {"--headless --demo engine --script " + bad, "script.txt:3: expected: ID X Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    RunResult r = run(c.args);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
  // This overwrites the script.txt that `bad` names, so it has to come after the loop above.
  std::string unknown = writeScript("jump 1\n");
  RunResult r = run("--headless --demo engine --script " + unknown);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("script.txt:1: unknown command 'jump'"), std::string::npos) << r.output;
  for (const char* line : {"key", "key ctrl+", "key ctrl+1", "key Z", "key shift+ctrl+zz"}) {
    SCOPED_TRACE(line);
    std::string keys = writeScript(std::string("key ctrl+shift+z\n") + line + "\n");
    RunResult k = run("--headless --demo engine --script " + keys);
    EXPECT_EQ(k.status, 2);
    EXPECT_NE(k.output.find("script.txt:2: expected: key [ctrl+][shift+]LETTER"), std::string::npos)
        << k.output;
  }
}

TEST_F(RunnerScriptTest, HelpPrintsTheUsageAndRunsNothing) {
  // The last case holds a bad --frame value, which alone would exit with status 2; help wins over
  // it.
  for (const char* args : {"--help", "-h", "--headless --help --frame 640by960"}) {
    SCOPED_TRACE(args);
    RunResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.output;
    // rfind from position 0 finds only a match at the very start, so nothing may be printed before
    // the usage.
    EXPECT_EQ(r.output.rfind("usage: kelvoria", 0), 0u) << r.output;
    EXPECT_EQ(r.output.find("ended:"), std::string::npos) << r.output;
  }
}

TEST_F(RunnerScriptTest, BackKeyEndsTheDemoAndSkipsTheRest) {
  // The second line is no known command and would end the run with status 2 if it were parsed, so
  // status 0 shows that the script is read as it runs.
  std::string script = writeScript("back\nthis line is never read\n");
  RunResult r = run("--headless --demo engine --script " + script);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(appLog().find("demo: back key, ending"), std::string::npos) << appLog();
  EXPECT_NE(r.output.find("ended: the app ended itself"), std::string::npos) << r.output;
}

}  // namespace
