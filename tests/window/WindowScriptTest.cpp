// The runner binary with a script in a window (Xvfb under CTest): the script runs on the virtual
// clock as it does headless, so the same script shows the same pixels in both, and the run ends
// with it. Skipped when there is no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/render/Image.h"
#include "runner/RunnerTestSupport.h"

namespace {

using runnertest::RunnerTest;

// A tile of the engine demo dragged half-way across the screen, with a picture before the drag
// (the runner's --shot takes the one at the end).
const char* const kDrag =
    "wait 0.5\n"
    "shot PICTURE-before.png\n"
    "down 0 190 500\n"
    "move 0 260 560\n"
    "move 0 330 620\n"
    "up 0 330 620\n"
    "wait 0.5\n";

std::string scriptFor(const std::string& folder) {
  std::string text = kDrag;
  const std::string mark = "PICTURE";
  text.replace(text.find(mark), mark.size(), folder);
  return text;
}

// Pixels of two pictures of one size that differ, or -1.
long differentPixels(const std::string& a, const std::string& b) {
  kv::Image x, y;
  if (!x.initWithFile(a) || !y.initWithFile(b) || x.getWidth() != y.getWidth() ||
      x.getHeight() != y.getHeight())
    return -1;
  long different = 0;
  for (size_t i = 0; i < x.getDataSize(); i += 4)
    different += std::memcmp(x.getData() + i, y.getData() + i, 4) != 0;
  return different;
}

// The window's GL context and the headless one rasterise a turned quad's edge the same but for a
// few pixels along it; a different picture differs in thousands.
constexpr long kEdgePixels = 200;

class WindowScriptTest : public RunnerTest {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: the window test runs under Xvfb";
    RunnerTest::SetUp();
  }
};

TEST_F(WindowScriptTest, RunsAsHeadlessDoesAndEndsWithTheScript) {
  const std::string window = (dir / "window").string(), headless = (dir / "headless").string();
  const auto inWindow = run("--demo engine --script " + writeScript(scriptFor(window), "w.txt") +
                            " --shot " + window + "-end.png");
  ASSERT_EQ(inWindow.status, 0) << inWindow.output;
  EXPECT_NE(inWindow.output.find("ended: the script ran to its end"), std::string::npos)
      << inWindow.output;
  const auto alone =
      run("--headless --demo engine --script " + writeScript(scriptFor(headless), "h.txt") +
          " --shot " + headless + "-end.png");
  ASSERT_EQ(alone.status, 0) << alone.output;
  for (const char* picture : {"-before.png", "-end.png"}) {
    const long different = differentPixels(window + picture, headless + picture);
    EXPECT_GE(different, 0) << picture;
    EXPECT_LE(different, kEdgePixels) << picture;
  }
  // The drag moved the tile in the window too.
  EXPECT_GT(differentPixels(window + "-before.png", window + "-end.png"), 10 * kEdgePixels);
}

}  // namespace
