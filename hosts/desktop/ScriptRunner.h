// The runner's script: one command per line, "#" starts a comment (docs/runner.md). It runs
// headless or in the window, on the virtual clock either way. The runner knows the engine
// commands (touches, back, wait, idle, shot); other parts of the desktop host add their own with
// registerCommand.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kvdesk {

class ScriptRunner {
 public:
  // Returns false and sets `error` when the arguments are bad or the command fails.
  using Command = std::function<bool(const std::vector<std::string>& args, std::string& error)>;
  // A check of outside work for `idle` (requests, downloads, host threads); true while pending.
  using PendingCheck = std::function<bool()>;

  ScriptRunner();
  // Told of each picture the `shot` command wrote.
  void setShotReport(std::function<void(const std::string& path)> report) {
    m_shotReport = std::move(report);
  }
  void registerCommand(const std::string& name, Command command);
  void addPendingCheck(PendingCheck check);
  bool hasPendingWork() const;

  // Runs the script; on a malformed or failing line reports "FILE:LINE: message" in `error`.
  bool runFile(const std::string& path, std::string& error);
  bool runText(const std::string& text, const std::string& name, std::string& error);

  // Advances the virtual clock frame by frame for `seconds`.
  static void runFrames(double seconds);
  // One step of the loop: the window's events first (none headless), then the frame.
  static void step();
  // The app ended or its window was asked to close: no further command runs.
  static bool stopped();
  // The `idle` command: runs frames while posted work is pending (at most `bound` seconds of
  // virtual time) and waits in real time, without frames, while only outside work is pending (at
  // most `bound` real seconds).
  void idle(double bound);

 private:
  std::map<std::string, Command> m_commands;
  std::vector<PendingCheck> m_pending;
  std::function<void(const std::string& path)> m_shotReport;
};

}  // namespace kvdesk
