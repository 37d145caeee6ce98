// Peak memory of the app as a user starts it for the first time: the runner is started as a child
// process on a fresh data folder against the local content server, and its peak resident size is
// read from the kernel when it ends (wait4). Headless: a first start, then the same start held for
// 10,000 frames, which must stay flat; editing as a user would (30 stickers, the shop, three
// downloads, two saves); the shop opened and closed ten times, its resident size read by the
// script after each close. Window: a first start in an SDL window, on the display of the session
// or on a private Xvfb, ended after a few seconds as a user closing it would; and the same editing
// script run in the window.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchTable.h"
#include "bench/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

constexpr double kHeadlessLimitMb = 150;
constexpr double kWindowLimitMb = 150;
constexpr double kFlatGoal = 1.10;  // peak after 10,000 frames over peak after 1,000
constexpr int kShortFrames = 1000;
constexpr int kLongFrames = 10000;
constexpr int kWindowSeconds = 10;  // real seconds: intro, start-up, editor with its help
constexpr int kShopCycles = 10;
constexpr double kShopCyclesLimitMb = 2;  // growth from the first cycle to the last

using kvbench::ContentServer;
using kvbench::Display;
using kvbench::kBuild;
using kvbench::spawn;

// Peak resident size in MiB of a child that ran to its end (or was ended after `seconds`).
std::optional<double> peakMb(pid_t pid, int seconds = 0) {
  if (pid <= 0) return std::nullopt;
  if (seconds > 0) {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    kill(pid, SIGTERM);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
  if (seconds == 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) return std::nullopt;
  return double(usage.ru_maxrss) / 1024.0;  // KiB
}

// A first start that closes the help and the terms, then stays in the editor for `frames`.
fs::path firstStartScript(const fs::path& dir, int frames) {
  fs::path script = dir / ("first-start-" + std::to_string(frames) + ".txt");
  std::ofstream out(script);
  const int startFrames = 60 * 3;  // the intro and the start-up request
  out << "wait 3\nidle 5\ntap btn_close\n";
  out << "wait " << double(frames - startFrames) / 60.0 << "\n";
  return script;
}

// Editing as a user would: a first start, 30 decorations, the shop with three package
// downloads (the first three rows of its first tab), back to the editor, two saves.
fs::path editingScript(const fs::path& dir) {
  fs::path script = dir / "editing.txt";
  std::ofstream out(script);
  out << "wait 3\nidle 5\ntap btn_close\nwait 0.5\n";
  constexpr int kRounds = 5, kItems = 6;  // the default tab's first six decorations, five times
  for (int round = 0; round < kRounds; ++round)
    for (int item = 0; item < kItems; ++item)
      out << "tap btn_deco\nwait 0.3\ntap item_" << item << "\nwait 0.3\n";
  out << "tap btn_shop\nidle 10\nwait 1.5\nidle 10\n";
  for (int rowY : {467, 632, 797})  // frame pixels of the rows' centres at 640x1136
    out << "down 0 320 " << rowY << "\nup 0 320 " << rowY
        << "\nidle 10\nwait 0.5\nidle 10\ntap btn_download\nidle 20\nwait 1\nidle 10\n"
        << "back\nidle 10\nwait 0.5\nidle 10\n";
  out << "back\nwait 0.6\nidle 10\nwait 0.5\n";
  out << "tap btn_save\nidle 10\nwait 1\ntap btn_save\nidle 10\nwait 1\n";
  return script;
}

// A first start, then the shop opened and closed ten times, the resident size written after
// each close (the script's `memory` command).
fs::path shopCyclesScript(const fs::path& dir, const fs::path& sizes) {
  fs::path script = dir / "shop-cycles.txt";
  std::ofstream out(script);
  out << "wait 3\nidle 5\ntap btn_close\nwait 0.5\n";
  for (int i = 0; i < kShopCycles; ++i)
    out << "tap btn_shop\nidle 10\nwait 1.5\nidle 10\nback\nwait 0.6\nidle 10\nwait 0.5\n"
        << "memory " << sizes.string() << "\n";
  return script;
}

enum class View { Headless, Window };

// Peak of the runner on a fresh data folder "data-NAME", with `args` (a script, for one): headless
// or in an SDL window (the session's display or a private Xvfb); ended after `seconds` when more
// than 0, else run to its end.
std::optional<double> runnerPeak(const fs::path& work, const std::string& url, View view,
                                 const std::string& name, const std::vector<std::string>& args,
                                 int seconds = 0) {
  Display display;
  if (view == View::Window && !display.open()) return std::nullopt;
  const fs::path data = work / ("data-" + name);
  fs::create_directories(data);
  std::vector<std::string> argv = {kBuild + "/kelvoria", "--data", data.string(), "--server", url};
  if (view == View::Headless) argv.push_back("--headless");
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env;
  if (view == View::Window) env.push_back("DISPLAY=" + display.name);
  return peakMb(spawn(argv, -1, env), seconds);
}

// A script's peak, headless or in the window (whose runner runs a script on the same clock).
std::optional<double> scriptPeak(const fs::path& work, const std::string& url,
                                 const fs::path& script, const std::string& name,
                                 View view = View::Headless) {
  return runnerPeak(work, url, view, name, {"--script", script.string()});
}

// MiB resident after the first and the last shop cycle.
std::optional<std::pair<double, double>> shopCycles(const fs::path& work, const std::string& url) {
  const fs::path sizes = work / "shop-sizes.txt";
  if (!scriptPeak(work, url, shopCyclesScript(work, sizes), "shop-cycles")) return std::nullopt;
  std::ifstream in(sizes);
  std::vector<double> mib;
  std::string word;
  double kib = 0;
  while (in >> word >> kib)
    if (word == "rss" && kib > 0) mib.push_back(kib / 1024.0);
  if (mib.size() != size_t(kShopCycles)) return std::nullopt;
  return std::make_pair(mib.front(), mib.back());
}

std::optional<double> headlessPeak(const fs::path& work, const std::string& url, int frames) {
  return scriptPeak(work, url, firstStartScript(work, frames), std::to_string(frames));
}

std::optional<double> windowPeak(const fs::path& work, const std::string& url) {
  return runnerPeak(work, url, View::Window, "window", {}, kWindowSeconds);
}

void limitRow(const char* what, std::optional<double> mb, double limit) {
  if (!mb) {
    std::fprintf(stderr, "memory: %s could not be measured\n", what);
    return;
  }
  kvbench::addRow({what, kvbench::format(*mb, "MiB", 1), kvbench::format(limit, "MiB (limit)", 0),
                   *mb / limit, kvbench::Goal::AtMost, 0.999});
}

}  // namespace

int main() {
  fs::path work = fs::temp_directory_path() / ("kelvoria-bench-memory-" + std::to_string(getpid()));
  fs::create_directories(work);
  {
    ContentServer server;
    if (!server.start(work / "server.log")) {
      std::fprintf(stderr, "memory: the content server did not start\n");
      return 1;
    }
    auto shortPeak = headlessPeak(work, server.url, kShortFrames);
    auto longPeak = headlessPeak(work, server.url, kLongFrames);
    limitRow("peak memory, headless runner, first start", longPeak, kHeadlessLimitMb);
    if (shortPeak && longPeak) {
      kvbench::addRow({"peak memory, headless, 10,000 vs 1,000 frames",
                       kvbench::format(*longPeak, "MiB", 1), kvbench::format(*shortPeak, "MiB", 1),
                       *longPeak / *shortPeak, kvbench::Goal::AtMost, kFlatGoal});
    }
    limitRow("peak memory, window runner, first start", windowPeak(work, server.url),
             kWindowLimitMb);
    limitRow("peak memory, headless, after editing (30 stickers, shop, 3 downloads, 2 saves)",
             scriptPeak(work, server.url, editingScript(work), "editing"), kHeadlessLimitMb);
    limitRow("peak memory, window runner, after the same editing",
             scriptPeak(work, server.url, editingScript(work), "window-editing", View::Window),
             kWindowLimitMb);
    if (auto cycles = shopCycles(work, server.url)) {
      const double growth = cycles->second - cycles->first;
      kvbench::addRow({"memory, headless, 10 shop open/close cycles: last minus first",
                       kvbench::format(growth, "MiB", 2),
                       kvbench::format(kShopCyclesLimitMb, "MiB (limit)", 0),
                       growth / kShopCyclesLimitMb, kvbench::Goal::AtMost, 1});
    } else {
      std::fprintf(stderr, "memory: the shop cycles could not be measured\n");
    }
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  kvbench::printRows();
  return 0;
}
