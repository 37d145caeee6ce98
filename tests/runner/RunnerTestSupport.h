// Runs of the real runner binary (build/kelvoria) and of tools/run-app.sh from tests: a folder of
// the running test, scripts in it, the runner's terminal output and its app log.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "support/Emulation.h"
#include "support/TempDir.h"

namespace runnertest {

namespace fs = std::filesystem;

struct RunResult {
  int status;
  std::string output;  // stdout and stderr together
};

// Under LeakSanitizer the report of used suppressions would stand among the output lines.
inline RunResult runCommand(const std::string& command) {
  RunResult r{-1, ""};
  const std::string quiet = "LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0\" ";
  FILE* p = popen((quiet + command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
    r.output.append(buf, n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The RGBA pixel at (x, y), top-left origin.
inline const uint8_t* pixel(const kv::Image& image, int x, int y) {
  return image.getData() + (size_t(y) * image.getWidth() + x) * 4;
}

class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = kvtest::makeTestFolder("runner"); }
  void TearDown() override { fs::remove_all(dir); }

  fs::path data() const { return dir / "data"; }

  std::string writeScript(const std::string& text, const std::string& name = "script.txt") {
    const fs::path path = dir / name;
    std::ofstream(path) << text;
    return path.string();
  }

  // The runner over this test's data folder.
  RunResult run(const std::string& args) {
    return runCommand(kvtest::programCommand(KELVORIA_BINARY_DIR "/kelvoria") + " --data " +
                      data().string() + " " + args);
  }

  // The app's log lines of the last run.
  std::string appLog() const { return readFile(data() / "kelvoria.log"); }

  fs::path dir;
};

}  // namespace runnertest
