// DesktopApp: the app on this machine, booted and torn down in one fixed order, for the runner
// and for every test that needs the app or only its engine on a GL frame.
//   boot:     process state fresh, the app's parts wired (AppDelegate::connectParts), storage
//             root (and asset folder), simulated host, bridge backend, GL view (headless or
//             window), director (clock, view, input, life cycle)
//   launch:   AppDelegate::applicationDidFinishLaunching (the intro), or runScene(a scene)
//   shutDown: AppDelegate::applicationWillTerminate (download, HTTP worker, director and view),
//             bridge backend and receivers, simulated host (its threads joined), settings and
//             cached pictures, process state fresh again
// Each step runs at most once per boot; shutDown() is safe to call at any point and again.
#pragma once

#include <memory>
#include <string>

#include "core/app/AppDelegate.h"
#include "engine/base/Clock.h"
#include "hosts/desktop/RunnerOptions.h"

namespace kv {
class Director;
class DirectorInput;
class GLView;
class Scene;
}  // namespace kv

namespace kvdesk {

class SimulatedHost;

class DesktopApp {
 public:
  struct Setup {
    RunnerOptions options;
    // Null: a virtual clock at today's date for headless runs, the real clock for the window.
    std::unique_ptr<kv::Clock> clock;
    // The simulated Android host answers the host calls. Off: engine-only runs and tests that
    // install a backend of their own.
    bool simulatedHost = true;
    // The settings store's file; "" keeps it below the storage root.
    std::string settingsFile;
  };

  explicit DesktopApp(Setup setup);
  ~DesktopApp();
  DesktopApp(const DesktopApp&) = delete;
  DesktopApp& operator=(const DesktopApp&) = delete;

  // Everything up to a running director on a GL frame. False with `error` set when the data
  // folder cannot be made or there is no GL surface (nothing is left booted then).
  bool boot(std::string& error);
  // The app starts as a phone starts it: engine settings and the intro scene.
  bool launch();
  // The engine settings the app uses, then `scene` instead of the intro (demos, screen tests).
  void runScene(kv::Scene* scene);
  void shutDown();

  bool isBooted() const { return m_booted; }
  kv::Director* director() const { return m_director; }
  kv::GLView* view() const;
  // Null without the simulated host.
  SimulatedHost* host() const { return m_host.get(); }
  const RunnerOptions& options() const { return m_setup.options; }
  // What the host's life-cycle notifications reach (the view's background and foreground).
  AppDelegate& delegate() { return m_delegate; }

 private:
  Setup m_setup;
  bool m_booted = false;
  std::unique_ptr<SimulatedHost> m_host;
  std::unique_ptr<kv::DirectorInput> m_input;
  kv::Director* m_director = nullptr;
  AppDelegate m_delegate;
};

}  // namespace kvdesk
