/*
 * Passes the newest text from callers to one writer thread through flags under a single mutex;
 * flush waits until both flags are down.
 */
#include "core/canvas/CanvasDraftWriter.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

CanvasDraftWriter::~CanvasDraftWriter() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ending = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void CanvasDraftWriter::write(const std::string& path, const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_path = path;
    m_text = text;
    m_waiting = true;
    // Started under the lock, so two callers cannot both start it.
    if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
  }
  m_wake.notify_all();
}

void CanvasDraftWriter::flush() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_idle.wait(lock, [this] { return !m_waiting && !m_writing; });
}

bool CanvasDraftWriter::isBusy() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_waiting || m_writing;
}

void CanvasDraftWriter::run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_waiting || m_ending; });
    if (!m_waiting) return;  // ending with nothing left to write
    const std::string path = m_path;
    const std::string text = std::move(m_text);
    m_waiting = false;
    m_writing = true;
    // Unlocked during the disk work, so write() can hand over a newer text meanwhile; m_writing
    // keeps flush waiting.
    lock.unlock();
    if (!kv::FileUtils::getInstance()->writeStringToFile(path, text, true))
      kv::log("canvas draft: cannot write %s", path.c_str());
    lock.lock();
    m_writing = false;
    // With a newer text waiting the loop goes round again first, so flush returns only after that
    // one too.
    if (!m_waiting) m_idle.notify_all();
  }
}
