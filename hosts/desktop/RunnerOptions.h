// Options of the desktop runner `kelvoria`, parsed from the command line (README lists them).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kvdesk {

struct RunnerOptions {
  bool headless = false;
  int frameWidth = 640, frameHeight = 1136;
  float zoom = 0.0f;     // window only; 0 picks a zoom that fits the screen
  std::string assetDir;  // default: the repository's assets/
  std::string dataDir;   // writable path and storage root; default a per-user data folder
  std::string scriptFile;
  std::string shotFile;
  std::string demo;      // "" (the app), "engine", "widgets", "canvas"
  bool verbose = false;  // the app's log lines on the terminal too, not only in the log file
  bool help = false;     // --help / -h: print the usage and run nothing
  // --frame-counts FILE: "steps N drawn M" of the frame loop, rewritten after each drawn frame
  std::string frameCountsFile;
  // The run goes the script's way, on the virtual clock (frames of exactly 1/60 s): always
  // headless (one second of frames without a script), and in the window with a script, so that
  // it ends there as it does headless.
  bool runsScript() const { return headless || !scriptFile.empty(); }

  // Simulated Android host.
  // KO | EN | ZH | JA; empty: the language the app picked last (kept in the data folder), else EN
  std::string lang;
  std::string account = "tester";
  std::string server;  // the host's "url" value
  std::string market = "GO";
  std::string version = "3.0.9";
  std::string face;     // answer of getDefaultFace; "no" when empty
  std::string photo;    // photo the window host hands over for camera/album requests
  std::string hostLog;  // one line per host call or command
  // Package archives the host delivers itself (androidObb): DIR/NAME for an address ending in
  // NAME is copied to the path the core hands over; empty: the core downloads every package.
  std::string obbDir;
};

// Parses argv. On a bad or unknown option returns nullopt and fills `error`.
std::optional<RunnerOptions> parseRunnerOptions(const std::vector<std::string>& args,
                                                std::string& error);
std::string runnerUsage();

}  // namespace kvdesk
