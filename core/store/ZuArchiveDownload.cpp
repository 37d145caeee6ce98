#include "core/store/ZuArchiveDownload.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "core/bridge/HostBridge.h"
#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuPackageInstall.h"
#include "core/store/ZuStorage.h"
#include "core/store/ZuStreamUnpack.h"
#include "core/store/ZuUtil.h"
#include "engine/base/Log.h"
#include "engine/net/FileDownload.h"
#include "engine/scene/Director.h"

namespace {

constexpr std::chrono::seconds kArchiveConnectTimeout{20};
// A transfer that receives nothing for this long has stalled: it is given up instead of keeping
// the shop waiting for ever.
constexpr std::chrono::seconds kArchiveStallLimit{30};
// Large blocks: fewer callbacks and writes per megabyte of archive. The file keeps the library's
// small buffer, so each block goes straight on into the file: the unpacking that follows the
// file sees it at once, and no block is copied a second time on its way.
constexpr size_t kArchiveReceiveBufferBytes = 512 * 1024;
constexpr size_t kArchiveFileBufferBytes = 0;

// The first failing request ends the download, its reason logged (an abort is not a failure).
bool succeeded(const kv::FileDownload::Outcome& outcome, const kv::FileDownload& transfer,
               const std::string& url) {
  if (outcome.completed && outcome.status == 200) return true;
  if (!transfer.isAborted()) {
    const std::string why = outcome.completed ? "" : outcome.error + ", ";
    kv::log("download failed: %s (%sstatus %ld)", url.c_str(), why.c_str(), outcome.status);
  }
  return false;
}

}  // namespace

ZuArchiveDownload::ZuArchiveDownload() = default;

ZuArchiveDownload::~ZuArchiveDownload() {
  stop();
}

void ZuArchiveDownload::setHandlers(ProgressHandler progress, FinishHandler finish) {
  m_onProgress = std::move(progress);
  m_onFinish = std::move(finish);
}

void ZuArchiveDownload::start(const std::string& url, const std::string& path) {
  if (m_downloading) {
    kv::log("download already running, ignored: %s", url.c_str());
    return;
  }
  if (m_downloadThread.joinable()) m_downloadThread.join();  // an aborted one
  m_path = path;
  m_url = url;
  m_partPath = ZuStorage::getPartialPath(path);
  m_target = ZuGlobalVal::LOCAl_PATH + "kelvoria";
  content_length = -1;
  m_abortDownload = false;
  m_transfer.reset();
  m_downloading = true;
  if (path.empty()) {
    kv::log("download of %s has no archive name", url.c_str());
    finish(false);
    return;
  }
  ZuStorage::getInstance()->removeDownloadLeftovers();
  // The host is handed the package's own path, where a phone host stores the archive. What it
  // stored there is moved to the working name at once: the marker's path holds nothing but a
  // marker, written only once every entry is unpacked. A marker of an earlier install that the
  // host wrote over is written again should the new archive fail.
  m_hadMarker = ZuUtil::isExistFile(m_path);
  m_hostDownload = HostBridge::androidObb(m_url, m_path);
  if (m_hostDownload && std::rename(m_path.c_str(), m_partPath.c_str()) != 0) {
    kv::log("download: the host stored no archive at %s", m_path.c_str());
    m_hadMarker = false;  // the path was not touched
  }
  if (!m_hostDownload) m_transfer = std::make_unique<kv::FileDownload>(m_url);
  // The thread reports through this queue alone; it never looks the director up itself.
  m_completions = kv::Director::getInstance()->shareTaskQueue();
  try {
    m_downloadThread = std::thread([this] { downloadFile(); });
  } catch (const std::system_error& e) {
    // Reported as a failed download rather than ending the process.
    kv::log("thread create error: %s", e.what());
    finish(false);
  }
}

void ZuArchiveDownload::stop() {
  m_abortDownload = true;
  if (m_transfer) m_transfer->abort();
  if (m_downloadThread.joinable()) m_downloadThread.join();
  m_downloading = false;
}

void ZuArchiveDownload::downloadFile() {
  ZuPackageInstall install(m_target, m_path.substr(m_path.rfind('/') + 1));
  std::unique_ptr<ZuStreamUnpack> early;  // outlives the install, which takes its files
  bool installed = m_hostDownload || fetchArchive(install, early);
  if (installed && !m_abortDownload) {
    installed =
        install.install(m_partPath, ZuPackageInstall::Kind::Server, early ? early->folderFd() : -1,
                        early ? &early->entries() : nullptr);
  } else {
    install.discard();  // what was unpacked while downloading
  }
  std::remove(m_partPath.c_str());
  if (!installed && m_hostDownload && m_hadMarker) writeMarker();
  if (m_abortDownload) return;
  m_completions->post([this, installed] { finish(installed); });
}

bool ZuArchiveDownload::writeMarker() const {
  // Written beside and renamed onto its place, so the marker is either whole or absent.
  const std::string pending = ZuStorage::getPendingMarkerPath(m_path);
  FILE* file = std::fopen(pending.c_str(), "wb");
  bool ok = file && std::fputs(ZuStorage::kInstalledMarker, file) >= 0;
  if (file) ok = std::fclose(file) == 0 && ok;
  ok = ok && std::rename(pending.c_str(), m_path.c_str()) == 0;
  if (!ok) {
    kv::log("installed marker cannot be written: %s", m_path.c_str());
    std::remove(pending.c_str());
  }
  return ok;
}

void ZuArchiveDownload::finish(bool installed) {
  if (!m_downloading) return;  // stopped meanwhile
  // The thread posted this as its last step: it has ended, or is about to, so it is joined now
  // rather than left to the next download.
  if (m_downloadThread.joinable() && m_downloadThread.get_id() != std::this_thread::get_id())
    m_downloadThread.join();
  m_downloading = false;
  if (m_onFinish) m_onFinish(installed);
}

void ZuArchiveDownload::noteReceived(uint64_t bytes, bool last) {
  m_received += bytes;
  m_unreported += bytes;
  if (m_unreported == 0) return;
  const double total = content_length;
  bool due = last;
  if (total > 0) {
    // The screen shows whole percents: a report that cannot move the bar is not worth a post.
    const double share = static_cast<double>(m_received) / total * 100.0;
    const int percent = share >= 100.0 ? 100 : static_cast<int>(share);
    due = due || percent != m_reportedPercent;
    if (due) m_reportedPercent = percent;
  } else {
    due = due || m_unreported >= kProgressStepBytes;
  }
  if (!due) return;
  const auto report = static_cast<int>(m_unreported);
  m_unreported = 0;
  m_completions->post([this, report, total] {
    if (m_onProgress) m_onProgress(report, total);
  });
}

bool ZuArchiveDownload::fetchArchive(ZuPackageInstall& install,
                                     std::unique_ptr<ZuStreamUnpack>& early) {
  kv::FileDownload& transfer = *m_transfer;
  transfer.setConnectTimeout(kArchiveConnectTimeout);
  transfer.setStallLimit(kArchiveStallLimit);
  transfer.setBlockSizes(kArchiveReceiveBufferBytes, kArchiveFileBufferBytes);
  // First GET: only the announced length is wanted, so it ends when the body starts. A failing
  // one ends the download, rather than letting a stalled or failing server keep the user waiting
  // twice.
  if (!succeeded(transfer.probe(), transfer, m_url)) return false;
  content_length =
      transfer.announcedLength() >= 0 ? static_cast<double>(transfer.announcedLength()) : -1;
  // The entries are unpacked as they arrive, within the limit the announced length sets (without
  // one, only once the archive is whole).
  if (transfer.announcedLength() > 0 && install.begin()) {
    early = std::make_unique<ZuStreamUnpack>(
        m_partPath, install.early(),
        ZuZipExtractor::limitFor(static_cast<uint64_t>(transfer.announcedLength())));
    if (!early->start()) early.reset();
  }
  // Second GET: the archive itself under its working name. A partial or error body must not be
  // unpacked or pass for an installed package.
  m_received = 0;
  m_unreported = 0;
  m_reportedPercent = -1;
  const kv::FileDownload::Outcome outcome = transfer.fetch(m_partPath, [&](size_t bytes) {
    noteReceived(bytes, false);
    if (early) early->arrived();
  });
  noteReceived(0, true);  // whatever is still unreported
  const bool whole = succeeded(outcome, transfer, m_url);
  if (early && whole) early->finish();
  if (early && !whole) early->stop();
  return whole;
}
