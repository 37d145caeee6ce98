#include "core/store/ZuHttp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "core/state/StringUtil.h"
#include "core/state/ZuGlobalVal.h"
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

void ZuHttp::downloadStickerFile(const std::string& url, int, const std::string& path) {
  m_archiveDownload.start(url, path);
}
