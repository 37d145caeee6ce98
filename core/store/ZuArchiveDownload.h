// ZuArchiveDownload: the package download, one at a time, on a thread of its own. The host is
// asked first whether it delivers the archive itself; otherwise the archive is fetched with two
// GETs (its length, then its body, kv::FileDownload) under a working name beside the marker, its
// entries unpacked while it arrives (ZuStreamUnpack) when its length is announced. It is
// installed into the package tree as one step (ZuPackageInstall) and the working file removed;
// progress and completion reach the main thread in order, and the thread is joined when its
// completion arrives. ZuHttp starts and stops it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace kv {
class FileDownload;
class TaskQueue;
}  // namespace kv
class ZuPackageInstall;
class ZuStreamUnpack;

class ZuArchiveDownload {
 public:
  // Main-thread receivers of the running download: the bytes received since the last report with
  // the total length (or -1), then the end. Reports are coalesced: one whenever the received
  // share of a known length reaches the next whole percent (at most 101), without a length one
  // per kProgressStepBytes, and always one for the last bytes; they add up to what was received.
  // `installed` is true when every entry was unpacked and the installed marker written; otherwise
  // the marker's path is as it was before (a marker of an earlier install stays).
  using ProgressHandler = std::function<void(int bytes, double total)>;
  using FinishHandler = std::function<void(bool installed)>;
  static constexpr uint64_t kProgressStepBytes = uint64_t{1} << 20;

  ZuArchiveDownload();
  ~ZuArchiveDownload();
  ZuArchiveDownload(const ZuArchiveDownload&) = delete;
  ZuArchiveDownload& operator=(const ZuArchiveDownload&) = delete;

  void setHandlers(ProgressHandler progress, FinishHandler finish);
  // Starts fetching `url` for the marker at `path` (ZuStorage::getDownloadPath) and returns at
  // once; an empty `path` completes at once with `installed` false. Ignored while one runs.
  void start(const std::string& url, const std::string& path);
  // True from start() until its completion has been delivered.
  bool isRunning() const { return m_downloading; }
  // Whether a download thread is still to be joined.
  bool hasThread() const { return m_downloadThread.joinable(); }
  // Aborts a running download and waits for its thread; its completion is not delivered.
  void stop();

 private:
  // The thread's body: fetch (unless the host delivered), install, clean up, post the end.
  void downloadFile();
  // Fetches the archive under its working name, unpacking its entries into `install`'s early
  // folder as they arrive (`early`, when the length is announced).
  bool fetchArchive(ZuPackageInstall& install, std::unique_ptr<ZuStreamUnpack>& early);
  bool writeMarker() const;
  void finish(bool installed);
  // Counts `bytes` more received and posts a progress report when one is due (or `last` and any
  // bytes are unreported).
  void noteReceived(uint64_t bytes, bool last);

  // Owned by the download thread while it runs.
  std::string m_url;
  std::string m_path;
  std::string m_partPath;
  std::string m_target;
  bool m_hostDownload = false;
  bool m_hadMarker = false;  // a marker stood at m_path before the host was asked
  double content_length = -1;
  uint64_t m_received = 0;    // of the archive transfer
  uint64_t m_unreported = 0;  // received but not yet posted
  int m_reportedPercent = -1;

  ProgressHandler m_onProgress;
  FinishHandler m_onFinish;
  bool m_downloading = false;
  std::atomic<bool> m_abortDownload{false};
  // Made on the main thread before the thread starts and kept until it is joined, so that stop()
  // can abort its transfer.
  std::unique_ptr<kv::FileDownload> m_transfer;
  std::shared_ptr<kv::TaskQueue> m_completions;  // set before the thread starts
  std::thread m_downloadThread;
};
