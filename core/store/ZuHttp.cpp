#include "core/store/ZuHttp.h"

#include <chrono>
#include <cstdint>

#include "core/app/StringUtil.h"
#include "core/app/ZuGlobalVal.h"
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

}  // namespace

ZuHttp* ZuHttp::getInstance() {
  static ZuHttp* instance = [] {
    auto* http = new ZuHttp();
    http->retain();  // lives for the whole process
    return http;
  }();
  return instance;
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
  if (!response->isCompleted() || response->getResponseCode() != 200) kv::log("response failed");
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
}

int ZuHttp::extractZip(const std::string& archive, const std::string& target) {
  ZuZipExtractor extractor;
  extractor.extract(archive, target);
  return 1;
}
