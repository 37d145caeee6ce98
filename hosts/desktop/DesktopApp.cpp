#include "hosts/desktop/DesktopApp.h"

#include "core/app/ProcessState.h"
#include "core/bridge/HostBridge.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/platform/Settings.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/DirectorInput.h"
#include "engine/scene/Scene.h"
#include "hosts/desktop/SdlGLView.h"
#include "hosts/desktop/SimulatedHost.h"
#include "hosts/headless/HeadlessGLView.h"

namespace kvdesk {

namespace {

constexpr const char* kWindowTitle = "Kelvoria";

std::unique_ptr<kv::GLView> makeView(const RunnerOptions& o) {
  if (o.headless) return kv::HeadlessGLView::create(o.frameWidth, o.frameHeight);
  return kv::SdlGLView::create(o.frameWidth, o.frameHeight, o.zoom, kWindowTitle);
}

}  // namespace

DesktopApp::DesktopApp(Setup setup) : m_setup(std::move(setup)) {}

DesktopApp::~DesktopApp() {
  shutDown();
}

bool DesktopApp::boot(std::string& error) {
  shutDown();
  const RunnerOptions& o = m_setup.options;
  ProcessState::reset();
  // Screens may run without the intro here (tests, demos): the parts are wired before any does.
  AppDelegate::connectParts();
  // A director left from an earlier run of this process would hold its scenes and view.
  if (kv::Director::existingInstance()) kv::Director::destroyInstance();

  // Storage root and assets first: the host makes its folders below the root.
  kv::FileUtils* files = kv::FileUtils::getInstance();
  if (!o.assetDir.empty()) files->setAssetRoot(o.assetDir);
  if (!o.dataDir.empty()) {
    if (!files->createDirectories(o.dataDir)) {
      error = "cannot create the data folder " + o.dataDir;
      return false;
    }
    files->setWritablePath(o.dataDir);
  }
  kv::Settings::destroyInstance();
  if (!m_setup.settingsFile.empty()) kv::Settings::getInstance()->setFilePath(m_setup.settingsFile);

  if (m_setup.simulatedHost) {
    m_host = std::make_unique<SimulatedHost>(o);
    m_host->install();
  }

  std::unique_ptr<kv::GLView> view = makeView(o);
  if (!view) {
    error = std::string("cannot open a GL ") + (o.headless ? "surface" : "window");
    m_host.reset();
    HostBridge::setBackend(nullptr);
    return false;
  }

  m_director = kv::Director::getInstance();
  std::unique_ptr<kv::Clock> clock = std::move(m_setup.clock);
  if (!clock && o.runsScript()) {
    // Exact frames of 1/60 s, but saved pictures and request tags carry today's date.
    clock = std::make_unique<kv::VirtualClock>(kv::RealClock().wallMillis());
  }
  if (!clock) clock = std::make_unique<kv::RealClock>();
  m_director->setClock(std::move(clock));
  m_input = std::make_unique<kv::DirectorInput>(*m_director);
  view->setInputSink(m_input.get());
  view->setLifecycleHandler([this](bool foreground) {
    if (foreground)
      m_delegate.applicationWillEnterForeground();
    else
      m_delegate.applicationDidEnterBackground();
  });
  m_director->setOpenGLView(std::move(view));
  m_booted = true;
  return true;
}

bool DesktopApp::launch() {
  return m_booted && m_delegate.applicationDidFinishLaunching();
}

void DesktopApp::runScene(kv::Scene* scene) {
  if (!m_booted) return;
  AppDelegate::applyEngineSettings();
  m_director->runWithScene(scene);
}

kv::GLView* DesktopApp::view() const {
  return m_director ? m_director->getOpenGLView() : nullptr;
}

void DesktopApp::shutDown() {
  if (!m_booted) return;
  // Cleared before the work starts, so that a later call, such as the destructor's, finds nothing
  // to do.
  m_booted = false;
  // The reverse of boot: the app and its engine, then the host side, then what is on disk.
  AppDelegate::applicationWillTerminate();
  m_director = nullptr;
  m_input.reset();
  HostBridge::clearReceivers();
  HostBridge::setBackend(nullptr);
  m_host.reset();
  kv::TextureCache::getInstance()->removeAllTextures();
  kv::Settings::destroyInstance();
  ProcessState::reset();
}

}  // namespace kvdesk
