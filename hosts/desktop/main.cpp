// The desktop runner: runs the app (or a demo) in an SDL2 window or headless with a script.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/app/AppDelegate.h"
#include "core/store/ZuHttp.h"
#include "engine/base/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/platform/SdlGLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "hosts/desktop/CanvasDemo.h"
#include "hosts/desktop/EngineDemo.h"
#include "hosts/desktop/RunnerOptions.h"
#include "hosts/desktop/SceneScriptCommands.h"
#include "hosts/desktop/Screenshot.h"
#include "hosts/desktop/ScriptRunner.h"
#include "hosts/desktop/SimulatedHost.h"
#include "hosts/desktop/WidgetGallery.h"

namespace {

constexpr int kExitUsage = 2;
constexpr double kHeadlessDemoSeconds = 1.0;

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

// Real-time loop for the window: one frame per interval until the window closes or the app ends.
void runWindowLoop(kv::Director* d) {
  using clock = std::chrono::steady_clock;
  auto next = clock::now();
  while (!d->isEnded() && !d->getOpenGLView()->shouldClose()) {
    d->getOpenGLView()->pollEvents();
    d->mainLoop();
    next += std::chrono::microseconds(static_cast<long>(d->getAnimationInterval() * 1e6));
    auto now = clock::now();
    if (next > now)
      std::this_thread::sleep_until(next);
    else
      next = now;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto parsed = kvdesk::parseRunnerOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!parsed) {
    fprintf(stderr, "kelvoria: %s\n%s", error.c_str(), kvdesk::runnerUsage().c_str());
    return kExitUsage;
  }
  kvdesk::RunnerOptions opts = *parsed;
  if (opts.dataDir.empty()) opts.dataDir = defaultDataDir();
  // Paths on the command line are relative to the working folder, as in any tool.
  for (std::string* path : {&opts.face, &opts.photo}) {
    std::error_code ec;
    if (!path->empty()) *path = std::filesystem::absolute(*path, ec).string();
  }

  kv::FileUtils* files = kv::FileUtils::getInstance();
  const char* assetsFromEnvironment = getenv("KELVORIA_ASSETS");
  if (!opts.assetDir.empty())
    files->setAssetRoot(opts.assetDir);
  else if (!assetsFromEnvironment || !*assetsFromEnvironment)
    files->setAssetRoot(KELVORIA_DEFAULT_ASSETS);
  if (!files->createDirectories(opts.dataDir)) {
    fprintf(stderr, "kelvoria: cannot create the data folder %s\n", opts.dataDir.c_str());
    return 1;
  }
  files->setWritablePath(opts.dataDir);

  // The simulated Android host answers every host call of the core from here on.
  kvdesk::SimulatedHost host(opts);
  host.install();

  kv::Director* d = kv::Director::getInstance();
  std::unique_ptr<kv::GLView> view;
  if (opts.headless) {
    // Exact frames of 1/60 s, but saved pictures and request tags carry today's date.
    d->setClock(std::make_unique<kv::VirtualClock>(kv::RealClock().wallMillis()));
    view = kv::HeadlessGLView::create(opts.frameWidth, opts.frameHeight);
  } else {
    d->setClock(std::make_unique<kv::RealClock>());
    view = kv::SdlGLView::create(opts.frameWidth, opts.frameHeight, opts.zoom, "Kelvoria");
  }
  if (!view) {
    fprintf(stderr, "kelvoria: cannot open a GL %s (try --headless)\n",
            opts.headless ? "surface" : "window");
    return 1;
  }
  d->setOpenGLView(std::move(view));
  // The app starts as a phone starts it: the application delegate applies the engine settings
  // and runs the intro screen. A demo gets the same settings and its own scene.
  AppDelegate app;
  d->getOpenGLView()->setLifecycleHandler([&app](bool foreground) {
    if (foreground)
      app.applicationWillEnterForeground();
    else
      app.applicationDidEnterBackground();
  });
  if (opts.demo.empty()) {
    app.applicationDidFinishLaunching();
  } else {
    d->setDisplayStats(false);
    d->setAnimationInterval(AppDelegate::kFrameInterval);
    d->setDesignResolutionSize(AppDelegate::kDesignWidth, AppDelegate::kDesignHeight);
    d->runWithScene(demoScene(opts.demo));
  }

  int status = 0;
  if (opts.headless) {
    kvdesk::ScriptRunner script;
    host.registerScriptCommands(script);
    kvdesk::registerSceneCommands(script);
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
    } else {
      kvdesk::ScriptRunner::runFrames(kHeadlessDemoSeconds);
    }
  } else {
    runWindowLoop(d);
  }

  if (status == 0 && !opts.shotFile.empty()) {
    if (kvdesk::takeScreenshot(opts.shotFile, error)) {
      printf("screenshot: %s\n", opts.shotFile.c_str());
    } else {
      fprintf(stderr, "kelvoria: %s\n", error.c_str());
      status = 1;
    }
  }
  // Network work stops before the director that would receive its completions goes away.
  ZuHttp::getInstance()->stopDownload();
  kv::HttpClient::destroyInstance();
  kv::Director::destroyInstance();
  return status;
}
