// CanvasDraftWriter: writes the canvas draft on a thread of its own, so that no frame waits for
// the disk. Only the newest text handed over counts: texts that arrive while one is written
// replace each other, and the last one is written next. Each write goes to a working name beside
// the file, is synced and renamed onto it, so a process killed at any moment leaves the previous
// draft or the new one, never a torn file.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class CanvasDraftWriter {
 public:
  CanvasDraftWriter() = default;
  // Writes what is still waiting, then ends the thread.
  ~CanvasDraftWriter();
  CanvasDraftWriter(const CanvasDraftWriter&) = delete;
  CanvasDraftWriter& operator=(const CanvasDraftWriter&) = delete;

  // Hands `text` over for `path`; returns at once.
  void write(const std::string& path, const std::string& text);
  // Returns once everything handed over is on the disk (or its write failed, with a log line).
  void flush();
  // A text is waiting or being written.
  bool isBusy() const;

 private:
  void run();

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;  // a text waits, or the writer must end
  std::condition_variable m_idle;  // nothing waits and nothing is being written
  std::string m_path;
  std::string m_text;
  bool m_waiting = false;  // m_text is yet to be written
  bool m_writing = false;
  bool m_ending = false;
  std::thread m_thread;  // started with the first write
};
