// FileDownload: GET requests of one address made on the calling thread (libcurl's easy interface,
// one handle for all of them, no header lines of its own, no redirects followed): a probe that
// stops where the body starts, to learn the announced length, and a fetch that streams the body
// into a file through a write callback, reporting each block written. A transfer ends on the
// connect time-out, on a stall (no byte for the stall limit), on a write error (a full disk), or
// when abort() is called from another thread. Never held whole in memory.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kv {

class FileDownload {
 public:
  struct Outcome {
    // The transfer ran to its end (a probe: to the start of the body), whatever the status.
    bool completed = false;
    long status = 0;    // 0 when no status line arrived
    std::string error;  // what went wrong; empty when completed
  };
  // Told on the downloading thread of each block once it is written, with its size in bytes.
  using Progress = std::function<void(size_t bytes)>;

  static constexpr std::chrono::milliseconds kDefaultConnectTimeout{30000};
  static constexpr std::chrono::seconds kDefaultStallLimit{30};

  explicit FileDownload(std::string url);
  ~FileDownload();
  FileDownload(const FileDownload&) = delete;
  FileDownload& operator=(const FileDownload&) = delete;

  // Apply to the transfers started from now on (set them before the downloading thread starts, or
  // on it).
  void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
  // A transfer that receives no byte for this long is given up ("no data for N s"). libcurl
  // counts it in whole seconds.
  void setStallLimit(std::chrono::seconds limit) { m_stallLimit = limit; }
  // How much libcurl hands over per call and how much the file gathers before it writes: larger
  // blocks mean fewer calls and writes per megabyte. 0 keeps the library's own size.
  void setBlockSizes(size_t receiveBytes, size_t fileBufferBytes);

  // A GET that ends as soon as the body starts: it learns the status and the announced length.
  Outcome probe();
  // The length the last probe saw announced; -1 without one (chunked) or before a probe.
  int64_t announcedLength() const { return m_announcedLength; }
  // A GET whose body is written to `path` (created or truncated), whatever the status; it is
  // completed only when every block was written and the file closed without an error.
  Outcome fetch(const std::string& path, const Progress& progress);

  // Any thread: ends the running transfer within about a second (libcurl asks between its waits)
  // and refuses every later one; their outcome's error is "aborted".
  void abort() { m_aborted = true; }
  bool isAborted() const { return m_aborted; }

 private:
  struct Handle;
  // Runs the transfer set up on the handle and reads its end.
  Outcome perform();

  std::string m_url;
  std::chrono::milliseconds m_connectTimeout = kDefaultConnectTimeout;
  std::chrono::seconds m_stallLimit = kDefaultStallLimit;
  size_t m_receiveBytes = 0;
  size_t m_fileBufferBytes = 0;
  int64_t m_announcedLength = -1;
  std::atomic<bool> m_aborted{false};
  std::unique_ptr<Handle> m_handle;
};

}  // namespace kv
