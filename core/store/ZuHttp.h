// ZuHttp: the client of the content server. Commands are GET requests on the engine's HTTP
// client with twelve header lines and one percent-encoded parameter; only the latest command is
// answered (request tags), and stopHttp() drops every answer still on its way. Pictures are
// parallel GETs on the same client, cached under a working name. Package downloads are handed to
// ZuArchiveDownload (a thread of its own, one at a time).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/store/ZuArchiveDownload.h"
#include "engine/base/Singleton.h"
#include "engine/scene/Node.h"

namespace kv {
class HttpClient;
class HttpResponse;
}  // namespace kv

class ZuHttp : public kv::Node {
 public:
  // A command's answer callback: the answer text with every CR and LF removed.
  using Callback = void (*)(const char* answer);

  static ZuHttp* getInstance();

  // Bounds on what the server may cost us. A command is given up when its whole answer has not
  // arrived within kCommandDeadline (its callback then gets what came, as for any failure); a
  // picture within kPictureDeadline. Answers are refused as they stream past their kind's size:
  // command answers are a few kilobytes (176 package records fit many times over), pictures are
  // at most 2048 x 2048 pixels.
  static constexpr std::chrono::milliseconds kCommandDeadline{30000};
  static constexpr std::chrono::milliseconds kPictureDeadline{60000};
  static constexpr size_t kMaxCommandAnswerBytes = size_t{256} << 10;
  static constexpr size_t kMaxPictureBytes = size_t{16} << 20;
  // Shorter deadlines for requests sent from now on (tests of the failure paths).
  void setDeadlines(std::chrono::milliseconds command, std::chrono::milliseconds picture);

  // The header list of the next command.
  void makeHeader(const std::string& code);
  void setRequestHeader(const std::string& name, const std::string& value);
  const std::vector<std::string>& getHeaders() const { return m_headers; }

  void postHttpConnection(const std::string& parameter, Callback callback);
  void sendCMD001(Callback callback, const std::string& parameter);
  void sendCMD004(Callback callback);
  void sendCMD006(Callback callback, const std::string& parameter);
  void sendCMD008(Callback callback);
  void sendCMD202(Callback callback, const std::string& parameter);
  void sendCMD900(Callback callback, const std::string& parameter);
  // Every command answer not yet delivered is dropped from now on.
  void stopHttp();
  const std::string& getCurrentTag() const { return m_tag; }
  // While a callback runs: whether its answer comes from a failed transfer (no connection, a
  // time-out, an answer refused for its size, a status other than 200), so that a screen can tell
  // the user rather than show an empty list as if the server had nothing.
  bool isAnswerFailed() const { return m_answerFailed; }

  void onHttpRequestCompleted(kv::HttpClient* client, kv::HttpResponse* response);
  // Told of each command whose answer did not come (no connection, a time-out, a status other
  // than 200) with its code ("CMD001") and what went wrong, before its callback runs as always;
  // a host shows it where the app itself only reads an empty answer.
  using CommandFailure = std::function<void(const std::string& code, const std::string& what)>;
  void setCommandFailureReport(CommandFailure report) { m_commandFailure = std::move(report); }

  // Unpacks the zip file `archive` below `target` (no trailing "/"). Entries that would land
  // outside `target` are skipped, broken entries logged and their partial file removed.
  // Always returns 1.
  static int extractZip(const std::string& archive, const std::string& target);

  // ---- pictures
  // Shows a cached picture on the item button registered under `id` (the buttons' side).
  using ImageDelivery = std::function<void(int id, const std::string& path)>;
  void setImageDelivery(ImageDelivery delivery) { m_imageDelivery = std::move(delivery); }
  // Queues a GET of the picture `url` into the cache file `path` for the button `id`. Not
  // subject to superseding: stopHttp() does not drop it.
  void downloadUrlImage(const std::string& url, int id, const std::string& path);
  void onHttpPNGImageComplete(kv::HttpClient* client, kv::HttpResponse* response);

  // ---- package downloads (ZuArchiveDownload: its thread, two GETs, the install)
  using ProgressHandler = ZuArchiveDownload::ProgressHandler;
  using FinishHandler = ZuArchiveDownload::FinishHandler;
  static constexpr uint64_t kProgressStepBytes = ZuArchiveDownload::kProgressStepBytes;
  void setDownloadHandlers(ProgressHandler progress, FinishHandler finish) {
    m_archiveDownload.setHandlers(std::move(progress), std::move(finish));
  }
  // Starts fetching `url` on a new thread and returns at once. The host is asked first whether
  // it delivers the archive itself at `path`; what it stored there is moved to a working name
  // beside `path` at once. Otherwise the archive is fetched under that working name. It is
  // installed into root + "kelvoria/.package" as one step (entries under ".package/" only,
  // ZuPackageInstall) and removed; the installed marker at `path` comes last. A failed install
  // leaves the package tree and the marker's path as they were. The first failing request ends
  // the download. `id` is not used. Ignored while a download runs.
  void downloadStickerFile(const std::string& url, int id, const std::string& path);
  // True from downloadStickerFile until its completion has been delivered.
  bool isDownloading() const { return m_archiveDownload.isRunning(); }
  // Whether a download thread is still to be joined.
  bool hasDownloadThread() const { return m_archiveDownload.hasThread(); }
  // Aborts a running download (end of the process, tests) and waits for its thread; its
  // completion is not delivered.
  void stopDownload() { m_archiveDownload.stop(); }

 private:
  friend class kv::Singleton<ZuHttp>;
  ZuHttp() = default;
  std::string makeTag() const;

  std::vector<std::string> m_headers;
  std::string m_tag = "0";
  std::string m_answer;
  bool m_answerFailed = false;
  std::chrono::milliseconds m_commandDeadline = kCommandDeadline;
  std::chrono::milliseconds m_pictureDeadline = kPictureDeadline;

  ImageDelivery m_imageDelivery;
  CommandFailure m_commandFailure;
  ZuArchiveDownload m_archiveDownload;
};
