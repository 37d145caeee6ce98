#include "core/store/ZuHttp.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "core/bridge/HostBridge.h"
#include "core/state/StringUtil.h"
#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuPackageInstall.h"
#include "core/store/ZuStorage.h"
#include "core/store/ZuUtil.h"
#include "core/store/ZuZipExtractor.h"
#include "engine/base/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Director.h"

namespace {

constexpr std::chrono::seconds kCommandTimeout{20};
constexpr uint64_t kTagModulus = uint64_t{1} << 32;

// A header value comes from the host or from a server answer: a CR or LF in it would start a
// header line of its own, so both are left out.
std::string withoutLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

// A cached picture is trusted for ever, so it appears under its name only once complete: written
// under a working name and renamed. It is not synced: this runs on the main thread, and a picture
// a crash takes along is simply fetched again (the cache is disposable).
bool writeCachedPicture(const std::string& path, const char* data, size_t size) {
  const std::string working = path + ".tmp";
  const int fd = ::open(working.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool ok = fd >= 0;
  while (ok && size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) {
      data += n;
      size -= static_cast<size_t>(n);
    }
  }
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(working.c_str(), path.c_str()) == 0;
  if (!ok) {
    kv::log("cannot write file %s: %s", path.c_str(), std::strerror(errno));
    ::unlink(working.c_str());
  }
  return ok;
}

// The code a command was sent with, from its "CMD" header line.
std::string commandCode(const kv::HttpRequest& request) {
  const std::string prefix = "CMD: ";
  for (const std::string& line : request.getHeaders()) {
    if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
  }
  return {};
}

std::string failureText(const kv::HttpResponse& response) {
  if (response.isCompleted()) return "status " + std::to_string(response.getResponseCode());
  return response.getErrorBuffer().empty() ? std::string("no answer") : response.getErrorBuffer();
}

}  // namespace

ZuHttp* ZuHttp::getInstance() {
  if (ZuHttp* http = kv::Singleton<ZuHttp>::existing()) return http;
  ZuHttp* http = kv::Singleton<ZuHttp>::get();
  http->retain();  // a node too: the slot's reference keeps handles to it from ending it
  return http;
}

void ZuHttp::makeHeader(const std::string& code) {
  m_headers.clear();
  setRequestHeader("Content-Type", "text/html; charset=UTF-8");
  setRequestHeader("CMD", code);
  setRequestHeader("APP_VERSION", ZuGlobalVal::APP_VERSION);
  setRequestHeader("APP_ID", ZuGlobalVal::APP_ID);
  setRequestHeader("MARKET", ZuGlobalVal::MARKET);
  setRequestHeader("OS", ZuGlobalVal::OS);
  setRequestHeader("LANGUAGE", ZuGlobalVal::LANGUAGE);
  setRequestHeader("SCREEN", ZuGlobalVal::SCREEN);
  setRequestHeader("MAC_ADDRESS", ZuGlobalVal::MAC_ADDRESS);
  setRequestHeader("USER_CODE", ZuGlobalVal::USER_CODE);
  setRequestHeader("APP_TYPE", ZuGlobalVal::APP_TYPE);
  setRequestHeader("ACCOUNT", ZuGlobalVal::ACCOUNT);
}

void ZuHttp::setRequestHeader(const std::string& name, const std::string& value) {
  m_headers.push_back(withoutLineBreaks(name) + ": " + withoutLineBreaks(value));
}

std::string ZuHttp::makeTag() const {
  const auto millis = static_cast<uint64_t>(kv::Director::getInstance()->clock().wallMillis());
  const uint64_t tag = millis % kTagModulus;
  // "0" is the tag of "no command": a command must never carry it.
  return tag == 0 ? "1" : std::to_string(tag);
}

void ZuHttp::postHttpConnection(const std::string& parameter, Callback callback) {
  m_tag = makeTag();
  auto request = kv::HttpRequest::create();
  request->setUrl(ZuGlobalVal::HTTP_URL + "?param=" + urlencode(parameter));
  request->setHeaders(m_headers);
  request->setTag(m_tag);
  request->setDeadline(m_commandDeadline);
  request->setMaxBodyBytes(kMaxCommandAnswerBytes);
  // The callback rides along as the request's user data (a function pointer fits a void*).
  request->setUserData(reinterpret_cast<void*>(callback));
  kv::RefPtr<ZuHttp> self(this);
  request->setResponseCallback([self](kv::HttpClient* client, kv::HttpResponse* response) {
    self->onHttpRequestCompleted(client, response);
  });
  auto* client = kv::HttpClient::getInstance();
  client->setConnectTimeout(kCommandTimeout);
  client->setReadTimeout(kCommandTimeout);
  client->send(request.get());
}

void ZuHttp::sendCMD001(Callback callback, const std::string& parameter) {
  kv::log("sendCMD001 :: %s", parameter.c_str());
  makeHeader("CMD001");
  postHttpConnection(parameter, callback);
}

void ZuHttp::sendCMD004(Callback callback) {
  makeHeader("CMD004");
  postHttpConnection("0", callback);
}

void ZuHttp::sendCMD006(Callback callback, const std::string& parameter) {
  makeHeader("CMD006");
  postHttpConnection(parameter, callback);
}

void ZuHttp::sendCMD008(Callback callback) {
  makeHeader("CMD008");
  postHttpConnection("0", callback);
}

void ZuHttp::sendCMD202(Callback callback, const std::string& parameter) {
  makeHeader("CMD202");
  postHttpConnection(parameter, callback);
}

void ZuHttp::sendCMD900(Callback callback, const std::string& parameter) {
  makeHeader("CMD900");
  postHttpConnection(parameter, callback);
}

void ZuHttp::setDeadlines(std::chrono::milliseconds command, std::chrono::milliseconds picture) {
  m_commandDeadline = command;
  m_pictureDeadline = picture;
}

void ZuHttp::stopHttp() {
  m_tag = "0";
}

void ZuHttp::onHttpRequestCompleted(kv::HttpClient*, kv::HttpResponse* response) {
  if (!response || !response->getHttpRequest()) return;
  kv::HttpRequest* request = response->getHttpRequest();
  if (request->getTag() != m_tag) {
    kv::log("http error");
    return;
  }
  m_answerFailed = !response->isCompleted() || response->getResponseCode() != 200;
  if (m_answerFailed) {
    kv::log("response failed");
    if (!response->getErrorBuffer().empty())
      kv::log("error buffer: %s", response->getErrorBuffer().c_str());
    if (m_commandFailure) m_commandFailure(commandCode(*request), failureText(*response));
  }
  m_answer.clear();
  for (char c : response->getResponseData()) {
    if (c != '\r' && c != '\n') m_answer += c;
  }
  auto callback = reinterpret_cast<Callback>(request->getUserData());
  if (callback) {
    callback(m_answer.c_str());
  } else {
    kv::log("result %s", m_answer.c_str());
  }
  m_answerFailed = false;
}

int ZuHttp::extractZip(const std::string& archive, const std::string& target) {
  ZuZipExtractor extractor;
  extractor.extract(archive, target);
  return 1;
}

// ---- pictures

void ZuHttp::downloadUrlImage(const std::string& url, int id, const std::string& path) {
  auto request = kv::HttpRequest::create();
  request->setUrl(url);
  request->setTag(path);
  request->setUserData(reinterpret_cast<void*>(static_cast<intptr_t>(id)));
  // A slow or dripping picture server must not hold back the other pictures or the commands.
  request->setParallel(true);
  request->setDeadline(m_pictureDeadline);
  request->setMaxBodyBytes(kMaxPictureBytes);
  kv::RefPtr<ZuHttp> self(this);
  request->setResponseCallback([self](kv::HttpClient* client, kv::HttpResponse* response) {
    self->onHttpPNGImageComplete(client, response);
  });
  kv::HttpClient::getInstance()->send(request.get());
}

void ZuHttp::onHttpPNGImageComplete(kv::HttpClient*, kv::HttpResponse* response) {
  if (!response || !response->getHttpRequest()) return;
  kv::HttpRequest* request = response->getHttpRequest();
  const std::string& path = request->getTag();
  if (!path.empty()) kv::log("%s completed", path.c_str());
  kv::log("response code: %d", static_cast<int>(response->getResponseCode()));
  if (!response->isCompleted() || response->getResponseCode() != 200) {
    kv::log("response failed");
    kv::log("error buffer: %s", response->getErrorBuffer().c_str());
    return;
  }
  const auto& body = response->getResponseData();
  if (!writeCachedPicture(path, body.data(), body.size())) return;
  const int id = static_cast<int>(reinterpret_cast<intptr_t>(request->getUserData()));
  if (m_imageDelivery) m_imageDelivery(id, path);
}

// ---- package downloads

namespace {

constexpr long kArchiveConnectTimeoutSeconds = 20;
// A transfer that receives nothing for this long has stalled: it is given up instead of keeping
// the shop waiting for ever.
constexpr long kArchiveStallSeconds = 30;
constexpr long kArchiveReceiveBufferBytes = 512 * 1024;
constexpr size_t kArchiveFileBufferBytes = 1024 * 1024;

int onArchiveProgress(void* abortFlag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(abortFlag)->load() ? 1 : 0;
}

// The first transfer only learns the length: it stops at the first body bytes.
size_t stopAtBody(void*, size_t, size_t, void*) {
  return 0;
}

}  // namespace

void ZuHttp::setDownloadHandlers(ProgressHandler progress, FinishHandler finish) {
  m_onProgress = std::move(progress);
  m_onFinish = std::move(finish);
}

void ZuHttp::downloadStickerFile(const std::string& url, int, const std::string& path) {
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
  m_downloading = true;
  if (path.empty()) {
    kv::log("download of %s has no archive name", url.c_str());
    finishDownload(false);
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
  // The thread reports through this queue alone; it never looks the director up itself.
  m_completions = kv::Director::getInstance()->shareTaskQueue();
  try {
    m_downloadThread = std::thread([] { downloadFile(nullptr); });
  } catch (const std::system_error& e) {
    // Reported as a failed download rather than ending the process.
    kv::log("thread create error: %s", e.what());
    finishDownload(false);
  }
}

void ZuHttp::stopDownload() {
  m_abortDownload = true;
  if (m_downloadThread.joinable()) m_downloadThread.join();
  m_downloading = false;
}

void ZuHttp::downloadFile(void*) {
  ZuHttp* http = getInstance();
  bool installed = http->m_hostDownload || http->fetchArchive();
  if (installed && !http->m_abortDownload) {
    const std::string name = http->m_path.substr(http->m_path.rfind('/') + 1);
    ZuPackageInstall install(http->m_target, name);
    installed = install.install(http->m_partPath, ZuPackageInstall::Kind::Server);
  }
  std::remove(http->m_partPath.c_str());
  if (!installed && http->m_hostDownload && http->m_hadMarker) http->writeMarker();
  if (http->m_abortDownload) return;
  http->m_completions->post([http, installed] { http->finishDownload(installed); });
}

bool ZuHttp::writeMarker() const {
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

void ZuHttp::finishDownload(bool installed) {
  if (!m_downloading) return;  // stopped meanwhile
  // The thread posted this as its last step: it has ended, or is about to, so it is joined now
  // rather than left to the next download.
  if (m_downloadThread.joinable() && m_downloadThread.get_id() != std::this_thread::get_id())
    m_downloadThread.join();
  m_downloading = false;
  if (m_onFinish) m_onFinish(installed);
}

size_t ZuHttp::write_data(void* data, size_t size, size_t count, void* file) {
  const size_t written = std::fwrite(data, size, count, static_cast<FILE*>(file));
  getInstance()->noteReceived(static_cast<uint64_t>(written) * size, false);
  return written;
}

void ZuHttp::noteReceived(uint64_t bytes, bool last) {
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

bool ZuHttp::fetchArchive() {
  CURL* curl = curl_easy_init();
  if (!curl) {
    kv::log("download: cannot create a transfer");
    return false;
  }
  FILE* file = std::fopen(m_partPath.c_str(), "wb");
  if (!file) {
    kv::log("download: cannot write %s", m_partPath.c_str());
    curl_easy_cleanup(curl);
    return false;
  }
  curl_easy_setopt(curl, CURLOPT_URL, m_url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kArchiveConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kArchiveStallSeconds);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onArchiveProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_abortDownload);

  // First GET: only the announced length is wanted, so it ends when the body starts.
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, stopAtBody);
  const CURLcode first = curl_easy_perform(curl);
  long firstStatus = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &firstStatus);
  // Stopping at the body ends the transfer with a write error; anything else ends the download,
  // rather than letting a stalled or failing server keep the user waiting twice.
  if ((first != CURLE_OK && first != CURLE_WRITE_ERROR) || firstStatus != 200) {
    if (!m_abortDownload) {
      kv::log("download failed: %s (%s, status %ld)", m_url.c_str(), curl_easy_strerror(first),
              firstStatus);
    }
    curl_easy_cleanup(curl);
    std::fclose(file);
    return false;
  }
  curl_off_t length = -1;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  content_length = length >= 0 ? static_cast<double>(length) : -1;

  // Second GET: the archive itself, in large blocks (fewer callbacks and writes per megabyte).
  std::setvbuf(file, nullptr, _IOFBF, kArchiveFileBufferBytes);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kArchiveReceiveBufferBytes);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_data);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
  m_received = 0;
  m_unreported = 0;
  m_reportedPercent = -1;
  const CURLcode result = m_abortDownload ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(curl);
  noteReceived(0, true);  // whatever is still unreported
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  const bool closed = std::fclose(file) == 0;

  const bool ok = result == CURLE_OK && status == 200 && closed;
  if (!ok) {
    // A partial or error body must not be unpacked or pass for an installed package.
    if (!m_abortDownload) {
      kv::log("download failed: %s (%s, status %ld)", m_url.c_str(), curl_easy_strerror(result),
              status);
    }
  }
  return ok;
}
