// AppDelegate: what the host's launch and life-cycle notifications do to the engine. At launch
// it applies the engine settings (design 640 x 1136 with a fixed width, 1/60 s frames, no
// statistics) and runs the intro scene; going to the background pauses the frame loop and
// writes the editor's canvas draft, coming back resumes it. The host attaches its GL view to the
// director before launching, and ends with applicationWillTerminate.
#pragma once

class AppDelegate {
 public:
  static constexpr float kDesignWidth = 640;
  static constexpr float kDesignHeight = 1136;
  static constexpr double kFrameInterval = 1.0 / 60.0;

  // Returns true once the intro scene runs.
  bool applicationDidFinishLaunching();
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
  // The one teardown order of the process: the canvas draft is written, the package download is
  // stopped and its thread joined, the HTTP worker stopped, and only then the director (and its
  // queue) goes.
  static void applicationWillTerminate();
};
