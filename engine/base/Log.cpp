/*
 * Formats each message on the calling thread, then hands the line to stderr and the sinks under
 * one process-wide lock. LogCapture is itself a sink that stores lines under a second lock of its
 * own.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace kv {
namespace {

struct Sinks {
  std::mutex mutex;
  std::map<int, LogSink> sinks;
  int nextId = 1;
  bool toStderr = true;
};

// Built on first use, so logging works even during static initialisation.
Sinks& sinks() {
  static Sinks s;
  return s;
}

}  // namespace

void log(const char* format, ...) {
  char stackBuf[1024];
  va_list args;
  va_start(args, format);
  va_list copy;
  // The first vsnprintf uses up `args`; a second pass for a long line needs its own copy.
  va_copy(copy, args);
  int n = vsnprintf(stackBuf, sizeof stackBuf, format, args);
  va_end(args);
  std::string line;
  if (n < 0) {
    line = format;
  } else if (static_cast<size_t>(n) < sizeof stackBuf) {
    line.assign(stackBuf, n);
  } else {
    // One extra byte for the terminator, trimmed afterwards: a 2000-character line is sized 2001,
    // then 2000.
    line.resize(n + 1);
    vsnprintf(line.data(), line.size(), format, copy);
    line.resize(n);
  }
  va_end(copy);
  // One event is one line, whatever the text carried.
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.pop_back();

  Sinks& s = sinks();
  // Held while the sinks run, so lines arrive whole and in one order. The mutex is not recursive:
  // a sink must not log, or add or remove sinks.
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.toStderr) {
    fprintf(stderr, "%s\n", line.c_str());
  }
  for (auto& [id, sink] : s.sinks)
    sink(line);
}

int addLogSink(LogSink sink) {
  Sinks& s = sinks();
  std::lock_guard<std::mutex> lock(s.mutex);
  int id = s.nextId++;
  s.sinks[id] = std::move(sink);
  return id;
}

void removeLogSink(int id) {
  Sinks& s = sinks();
  std::lock_guard<std::mutex> lock(s.mutex);
  // An unknown id is ignored. Once this returns, the sink is no longer running and what it
  // captured may be freed.
  s.sinks.erase(id);
}

void setLogToStderr(bool on) {
  Sinks& s = sinks();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.toStderr = on;
}

struct LogCapture::State {
  mutable std::mutex mutex;
  std::vector<std::string> lines;
};

LogCapture::LogCapture() : m_state(std::make_unique<State>()) {
  // Sinks run under the sink lock, and this one is removed before the state goes.
  State* st = m_state.get();
  // Captures the state pointer, not `this`; the state's address stays fixed.
  m_id = addLogSink([st](const std::string& line) {
    std::lock_guard<std::mutex> lock(st->mutex);
    st->lines.push_back(line);
  });
}

LogCapture::~LogCapture() {
  removeLogSink(m_id);
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  // Returns a copy, since other threads may append once the lock is released.
  return m_state->lines;
}

bool LogCapture::contains(const std::string& fragment) const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  for (auto& l : m_state->lines)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

void LogCapture::clear() {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  m_state->lines.clear();
}

}  // namespace kv
