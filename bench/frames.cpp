// Frames on demand, as a phone's battery sees them. Window: the runner on a first start in an
// SDL window (on the session's display or a private Xvfb), left alone in the editor for 10 s;
// its frame counts come from --frame-counts, its CPU time from /proc (user + system). Headless
// (virtual time, the same frame loop): the editor with a body set and four stickers, one of them
// the animated balloons (0.3 s frames), for 10 s, with the pixels its frame draws (the renderer's
// count, the clear apart); and the shop list for 10 s, whose banners slide in every 3 s. Pinned to
// two cores: the time of that editor frame drawn whole and finished on the GPU, with the
// renderer's fill saving against without it (today's way), in alternating rounds.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchTable.h"
#include "bench/ChildProcess.h"
#include "engine/base/Clock.h"

namespace fs = std::filesystem;

namespace {

using kvbench::kBuild;

constexpr int kSettleSeconds = 10;   // intro, start-up request, editor with its help
constexpr int kMeasureSeconds = 10;  // left alone
constexpr double kCpuLimitPercent = 1.0;
constexpr double kGifFrameSeconds = 0.3;  // the balloons' frame time
constexpr double kBannerSeconds = 3.0;    // the shop list's banner rotation
constexpr double kBannerSlideSeconds = 1.0;

struct Counts {
  long steps = -1, drawn = -1;
  double filled = -1;   // pixels the last drawn frame filled over the frame's pixels
  double cleared = -1;  // of them, its clear's
};

Counts parseCounts(const std::string& line) {
  Counts c;
  std::istringstream in(line);
  std::string stepsWord, drawnWord;
  in >> stepsWord >> c.steps >> drawnWord >> c.drawn;
  if (!in || stepsWord != "steps" || drawnWord != "drawn") return {};
  std::string filledWord, clearedWord;
  if (in >> filledWord >> c.filled && filledWord != "filled") c.filled = -1;
  if (in >> clearedWord >> c.cleared && clearedWord != "cleared") c.cleared = -1;
  return c;
}

Counts readCounts(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return parseCounts(line);
}

// User + system CPU seconds of a running process, from /proc/PID/stat (fields 14 and 15).
std::optional<double> cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');  // the command name may hold spaces
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  if (!fields) return std::nullopt;
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

void windowRows(const fs::path& work, const std::string& url) {
  kvbench::Display display;
  if (!display.open()) {
    std::fprintf(stderr, "frames: no display for the window runner\n");
    return;
  }
  const fs::path data = work / "data-window", counts = work / "window-counts.txt";
  fs::create_directories(data);
  kvbench::Child runner;
  runner.pid = kvbench::spawn({kBuild + "/kelvoria", "--data", data.string(), "--server", url,
                               "--frame-counts", counts.string()},
                              -1, {"DISPLAY=" + display.name});
  std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
  const Counts before = readCounts(counts);
  const auto cpuBefore = cpuSeconds(runner.pid);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(kMeasureSeconds));
  const Counts after = readCounts(counts);
  const auto cpuAfter = cpuSeconds(runner.pid);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (before.drawn < 0 || after.drawn < 0 || !cpuBefore || !cpuAfter) {
    std::fprintf(stderr, "frames: the window runner gave no counts\n");
    return;
  }
  const long drawn = after.drawn - before.drawn;
  kvbench::addRow({"idle editor, window, 10 s: frames drawn (after the first ones)",
                   std::to_string(drawn) + " frames", "limit 0", double(drawn),
                   kvbench::Goal::AtMost, 0});
  const double percent = 100.0 * (*cpuAfter - *cpuBefore) / seconds;
  kvbench::addRow({"idle editor, window, 10 s: CPU of one core", kvbench::format(percent, "%", 1),
                   kvbench::format(kCpuLimitPercent, "% (limit)", 0), percent / kCpuLimitPercent,
                   kvbench::Goal::AtMost, 1});
}

// The lines `frames FILE` appended, in order.
std::vector<Counts> readAllCounts(const fs::path& file) {
  std::vector<Counts> all;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    all.push_back(parseCounts(line));
  return all;
}

// First start, help closed; the editor set of bench/editor-frame.txt: a body set, a hat,
// sunglasses, the balloons (the one GIF) and a sign from the party tab.
constexpr const char* kEditorSet =
    "wait 3\nidle 5\ntap btn_close\nwait 0.5\n"
    "tap btn_body\nwait 0.3\ntap item_1\nwait 0.3\n"
    "tap btn_deco\nwait 0.3\ntap item_0\nwait 0.3\n"
    "tap btn_deco\nwait 0.3\ntap item_1\nwait 0.3\n"
    "tap btn_deco\nwait 0.3\ntap tab_5\nwait 0.3\ntap item_0\nwait 0.3\n"
    "tap btn_deco\nwait 0.3\ntap tab_5\nwait 0.3\ntap item_1\nwait 1\n";

constexpr int kTimeRounds = 11;      // alternating rounds of each way
constexpr int kFramesPerRound = 10;  // frames drawn whole per round

void headlessRows(const fs::path& work, const std::string& url) {
  const fs::path data = work / "data-headless", counts = work / "headless-counts.txt";
  const fs::path script = work / "frames.txt";
  fs::create_directories(data);
  {
    std::ofstream out(script);
    const std::string mark = "frames " + counts.string() + "\n";
    out << kEditorSet << mark << "wait " << kMeasureSeconds << "\n"
        << mark
        // The shop list, once its list and pictures arrived.
        << "tap btn_shop\nidle 5\nwait 1\n"
        << mark << "wait " << kMeasureSeconds << "\n"
        << mark;
  }
  const int status =
      kvbench::runAndWait({kBuild + "/kelvoria", "--headless", "--data", data.string(), "--server",
                           url, "--script", script.string()});
  const std::vector<Counts> c = readAllCounts(counts);
  if (status != 0 || c.size() != 4 || c[0].drawn < 0 || c[2].drawn < 0) {
    std::fprintf(stderr, "frames: the headless script did not run through (status %d)\n", status);
    return;
  }
  if (c[1].filled > 0 && c[1].cleared >= 0) {
    // The clear apart: a phone's tile-based GPU starts each tile cleared without filling it.
    const double drawn = c[1].filled - c[1].cleared;
    kvbench::addRow({"editor frame (body set, 4 stickers, GIF): pixels drawn / screen",
                     kvbench::format(drawn, "screens", 2) + " (+" +
                         kvbench::format(c[1].cleared, "cleared)", 2),
                     "limit 1.3 screens", drawn / 1.3, kvbench::Goal::AtMost, 1});
  }
  const double gifFrames = double(c[1].drawn - c[0].drawn);
  const double gifRate = kMeasureSeconds / kGifFrameSeconds;
  kvbench::addRow({"animated sticker (0.3 s frames), headless 10 s: frames drawn",
                   kvbench::format(gifFrames, "frames", 0),
                   kvbench::format(gifRate, "(its own frame rate)", 1), gifFrames / gifRate,
                   kvbench::Goal::AtMost, 1.05});
  // The shop list is never quite at rest: a new banner slides in (1 s of frames) every 3 s and
  // shows its picture when it arrives. The limit is what those slides need, nothing more.
  const double shopFrames = double(c[3].drawn - c[2].drawn);
  const double slideFrames =
      kMeasureSeconds / kBannerSeconds * (kBannerSlideSeconds / kv::VirtualClock::kFrameStep + 1);
  kvbench::addRow({"shop list, headless 10 s: frames drawn vs its banner slides",
                   kvbench::format(shopFrames, "frames", 0),
                   kvbench::format(slideFrames, "(1 s slide every 3 s)", 0),
                   shopFrames / slideFrames, kvbench::Goal::AtMost, 1});
}

// The editor frame's time on two cores (taskset), as a phone with few cores draws it: the
// runner draws the set whole (glFinish after each frame) with fill saving off and on in turn.
void frameTimeRow(const fs::path& work, const std::string& url) {
  const fs::path data = work / "data-time", times = work / "frame-times.txt";
  const fs::path script = work / "frame-time.txt";
  fs::create_directories(data);
  {
    std::ofstream out(script);
    out << kEditorSet << "frametime " << kTimeRounds << " " << kFramesPerRound << " "
        << times.string() << "\n";
  }
  const int status =
      kvbench::runAndWait({"taskset", "-c", "0,1", kBuild + "/kelvoria", "--headless", "--data",
                           data.string(), "--server", url, "--script", script.string()});
  std::ifstream in(times);
  std::string plainWord, savingWord;
  double plain = -1, saving = -1;
  in >> plainWord >> plain >> savingWord >> saving;
  if (status != 0 || !in || plainWord != "plain" || savingWord != "saving" || plain <= 0) {
    std::fprintf(stderr, "frames: the timed editor frames did not run (status %d)\n", status);
    return;
  }
  kvbench::addRow({"editor frame on two cores vs without fill saving (today's way)",
                   kvbench::format(saving, "ms", 2), kvbench::format(plain, "ms (without)", 2),
                   saving / plain, kvbench::Goal::AtMost, 1.0});
}

}  // namespace

int main() {
  const fs::path work =
      fs::temp_directory_path() / ("kelvoria-bench-frames-" + std::to_string(getpid()));
  fs::create_directories(work);
  {
    kvbench::ContentServer server;
    if (!server.start(work / "server.log")) {
      std::fprintf(stderr, "frames: the content server did not start\n");
      return 1;
    }
    windowRows(work, server.url);
    headlessRows(work, server.url);
    frameTimeRow(work, server.url);
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  kvbench::printRows();
  return 0;
}
