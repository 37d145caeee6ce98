// The engine's log call: printf-style, one line per event, to stderr and to attached sinks.
// Thread-safe: workers log too. Tests attach a sink (LogCapture) and assert on lines.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kv {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

using LogSink = std::function<void(const std::string& line)>;
int addLogSink(LogSink sink);  // returns an id for removeLogSink
void removeLogSink(int id);
// Quiets stderr (tests that provoke many errors); sinks still receive every line.
void setLogToStderr(bool on);

// Collects every line logged during its lifetime.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<std::string> lines() const;
  bool contains(const std::string& fragment) const;
  void clear();

 private:
  struct State;
  std::unique_ptr<State> m_state;
  int m_id;
};

}  // namespace kv
