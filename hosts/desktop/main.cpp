// The desktop runner: runs the app (or a demo) in an SDL2 window or headless with a script.
#include <sys/stat.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/store/ZuHttp.h"
#include "engine/base/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/FileHandle.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "hosts/desktop/CanvasDemo.h"
#include "hosts/desktop/DesktopApp.h"
#include "hosts/desktop/EngineDemo.h"
#include "hosts/desktop/LifecycleScriptCommands.h"
#include "hosts/desktop/RunnerOptions.h"
#include "hosts/desktop/SceneScriptCommands.h"
#include "hosts/desktop/Screenshot.h"
#include "hosts/desktop/ScriptRunner.h"
#include "hosts/desktop/SimulatedHost.h"
#include "hosts/desktop/WidgetGallery.h"

namespace {

constexpr int kExitUsage = 2;
constexpr double kHeadlessDemoSeconds = 1.0;
// The app's log lines of the last run, below the data folder.
constexpr const char* kLogFile = "kelvoria.log";
constexpr const char* kStartupCommand = "CMD001";
constexpr const char* kServerHint = "./dev run runs the app against the local content server";

std::string defaultDataDir() {
  const char* xdg = getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/kelvoria";
  const char* home = getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/kelvoria";
}

// The demos a developer can pick instead of the app.
kv::RefPtr<kv::Scene> demoScene(const std::string& demo) {
  if (demo == "canvas") return kvdesk::CanvasDemo::scene();
  if (demo == "widgets") return kvdesk::WidgetGallery::scene();
  return kvdesk::EngineDemo::scene();
}

// Real-time loop for the window. While something moves, one frame per interval; at rest the loop
// sleeps until input, work posted by another thread or the next timer, and draws nothing.
// With `frameCounts`, the loop's counts go to that file after each drawn frame (benchmarks read it
// while the window runs).
void runWindowLoop(kv::Director* d, const std::string& frameCounts) {
  using clock = std::chrono::steady_clock;
  kv::GLView* view = d->getOpenGLView();
  auto next = clock::now();
  unsigned long drawn = d->getDrawnFrameCount();
  while (!d->isEnded() && !view->shouldClose()) {
    view->pollEvents();
    d->mainLoop();
    if (!frameCounts.empty() && d->getDrawnFrameCount() != drawn) {
      drawn = d->getDrawnFrameCount();
      kv::FileUtils::getInstance()->writeStringToFile(frameCounts, kvdesk::frameCountsLine());
    }
    next += std::chrono::microseconds(static_cast<long>(d->getAnimationInterval() * 1e6));
    auto now = clock::now();
    if (next > now)
      std::this_thread::sleep_until(next);
    else
      next = now;
    const double idle = d->secondsUntilWork();
    if (idle != 0) {
      view->waitForEvents(idle);
      next = clock::now();
    }
  }
}

// Sends the app's log lines to DATA/kelvoria.log (rewritten each run) and, with --verbose, to
// the terminal as well; the terminal otherwise shows only the runner's own outcome lines.
class AppLogFile {
 public:
  AppLogFile(const std::string& path, bool verbose) : m_file(kv::openFile(path, "w")) {
    kv::setLogToStderr(verbose);
    if (!m_file) {
      kv::setLogToStderr(true);
      kv::log("kelvoria: cannot write the log file %s", path.c_str());
      return;
    }
    FILE* file = m_file.get();
    m_sink = kv::addLogSink([file](const std::string& line) {
      std::fprintf(file, "%s\n", line.c_str());
      std::fflush(file);
    });
  }
  // The sink goes before the file it writes to.
  ~AppLogFile() {
    if (m_file) kv::removeLogSink(m_sink);
  }
  AppLogFile(const AppLogFile&) = delete;
  AppLogFile& operator=(const AppLogFile&) = delete;

 private:
  kv::FileHandle m_file;
  int m_sink = 0;
};

void report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// glibc keeps freed large blocks (decoded pictures, render targets, read-backs) in its heaps for
// reuse, one heap per thread that ever allocated (the GL driver runs many): a closed screen's
// pictures then never go back to the system. Blocks from 64 KiB up get their own mapping, given
// back when freed, and two heaps serve all threads.
void giveLargeBlocksBack() {
#ifdef __GLIBC__
  constexpr int kOwnMappingFromBytes = 64 * 1024;
  constexpr int kHeaps = 2;
  mallopt(M_MMAP_THRESHOLD, kOwnMappingFromBytes);
  mallopt(M_ARENA_MAX, kHeaps);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  giveLargeBlocksBack();
  std::string error;
  auto parsed = kvdesk::parseRunnerOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!parsed) {
    fprintf(stderr, "kelvoria: %s\n%s", error.c_str(), kvdesk::runnerUsage().c_str());
    return kExitUsage;
  }
  kvdesk::RunnerOptions opts = *parsed;
  if (opts.help) {
    std::printf("%s", kvdesk::runnerUsage().c_str());
    return 0;
  }
  if (opts.dataDir.empty()) opts.dataDir = defaultDataDir();
  // Paths on the command line are relative to the working folder, as in any tool.
  for (std::string* path : {&opts.face, &opts.photo}) {
    std::error_code ec;
    if (!path->empty()) *path = std::filesystem::absolute(*path, ec).string();
  }

  const char* assetsFromEnvironment = getenv("KELVORIA_ASSETS");
  if (opts.assetDir.empty() && (!assetsFromEnvironment || !*assetsFromEnvironment))
    opts.assetDir = KELVORIA_DEFAULT_ASSETS;
  // The log file goes below the data folder, so that folder is made before the app boots.
  if (!kv::FileUtils::getInstance()->createDirectories(opts.dataDir)) {
    fprintf(stderr, "kelvoria: cannot create the data folder %s\n", opts.dataDir.c_str());
    return 1;
  }
  AppLogFile logFile(opts.dataDir + "/" + kLogFile, opts.verbose);

  kvdesk::DesktopApp::Setup setup;
  setup.options = opts;
  kvdesk::DesktopApp app(std::move(setup));
  if (!app.boot(error)) {
    fprintf(stderr, "kelvoria: %s%s\n", error.c_str(), opts.headless ? "" : " (try --headless)");
    return 1;
  }
  kvdesk::SimulatedHost& host = *app.host();
  host.setReport(report);
  // Without an answer to its start-up request the app only shows its message and stays on the
  // intro screen; the terminal says why.
  ZuHttp::getInstance()->setCommandFailureReport([server = opts.server](const std::string& code,
                                                                        const std::string& what) {
    if (code != kStartupCommand) return;
    if (server.empty()) {
      fprintf(stderr, "kelvoria: the start-up could not reach a server: no --server given (%s)\n",
              kServerHint);
    } else {
      fprintf(stderr, "kelvoria: the start-up could not reach its server %s: %s (%s)\n",
              server.c_str(), what.c_str(), kServerHint);
    }
  });
  kv::Director* d = app.director();
  // The app starts as a phone starts it; a demo gets the same engine settings and its own scene.
  if (opts.demo.empty())
    app.launch();
  else
    app.runScene(demoScene(opts.demo));

  int status = 0;
  std::string ending;
  // In the window a script's frames are drawn into the window as they run.
  if (opts.runsScript()) {
    kvdesk::ScriptRunner script;
    script.setShotReport([](const std::string& path) { report("screenshot: " + path); });
    host.registerScriptCommands(script);
    kvdesk::registerSceneCommands(script);
    kvdesk::registerLifecycleCommands(script, app.delegate());
    // `idle` also waits for server requests and package downloads.
    script.addPendingCheck([] {
      return kv::HttpClient::getInstance()->hasPendingWork() ||
             ZuHttp::getInstance()->isDownloading();
    });
    if (!opts.scriptFile.empty()) {
      if (!script.runFile(opts.scriptFile, error)) {
        fprintf(stderr, "kelvoria: %s\n", error.c_str());
        status = kExitUsage;
      }
      ending =
          d->getOpenGLView()->shouldClose() ? "the window was closed" : "the script ran to its end";
    } else {
      kvdesk::ScriptRunner::runFrames(kHeadlessDemoSeconds);
      ending = "one second of frames ran (no --script)";
    }
  } else {
    runWindowLoop(d, opts.frameCountsFile);
    ending = "the window was closed";
  }
  if (d->isEnded())
    ending = host.finishReceived() ? "the app sent finish;" : "the app ended itself";

  if (status == 0 && !opts.shotFile.empty()) {
    if (kvdesk::takeScreenshot(opts.shotFile, error)) {
      report("screenshot: " + opts.shotFile);
    } else {
      fprintf(stderr, "kelvoria: %s\n", error.c_str());
      status = 1;
    }
  }
  if (status != kExitUsage) report("ended: " + ending);
  app.shutDown();
  return status;
}
