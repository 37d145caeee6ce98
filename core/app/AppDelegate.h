// AppDelegate: what the host's launch and life-cycle notifications do to the engine. At launch
// it applies the engine settings (design 640 x 1136 with a fixed width, 1/60 s frames, no
// statistics) and runs the intro scene; going to the background pauses the frame loop and
// writes the editor's canvas draft, coming back resumes it. The host attaches its GL view to the
// director before launching, and ends with applicationWillTerminate. The app's parts are wired to
// each other here, once, where the app is put together (connectParts).
#pragma once

#include "core/state/AppLayout.h"

class AppDelegate {
 public:
  // The design screen is the one the layout files are made for.
  static constexpr float kDesignWidth = 640;
  static constexpr float kDesignHeight = AppLayout::kLayoutHeight;
  static constexpr double kFrameInterval = 1.0 / 60.0;

  // What the lower parts hand up without knowing who takes it: the store delivers finished
  // pictures to the picture buttons. Launching does it; a host that runs a screen without the
  // intro (the desktop app's screen tests and demos) calls it itself.
  static void connectParts();
  // The engine settings of the app: no statistics, 1/60 s frames, the design screen with a
  // fixed width. Launching applies them; so does a host that runs a screen without the intro.
  static void applyEngineSettings();

  // Returns true once the intro scene runs.
  bool applicationDidFinishLaunching();
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
  // The one teardown order of the process: the canvas draft is written, the package download is
  // stopped and its thread joined, the HTTP worker stopped, and only then the director (and its
  // queue) goes.
  static void applicationWillTerminate();
};
