// One request of the engine's HTTP client: a GET of an address with header lines, a tag and user
// data that come back with the response, and the completion that runs on the main thread.
// Requests are reference counted and touched on the main thread only; the worker copies what it
// needs before the transfer starts.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"

namespace kv {

class HttpClient;
class HttpResponse;

class HttpRequest : public Ref {
 public:
  using Callback = std::function<void(HttpClient* client, HttpResponse* response)>;

  static RefPtr<HttpRequest> create() { return RefPtr<HttpRequest>(new HttpRequest()); }

  void setUrl(std::string url) { m_url = std::move(url); }
  const std::string& getUrl() const { return m_url; }
  // Whole header lines, "Name: value", sent in this order.
  void setHeaders(std::vector<std::string> lines) { m_headers = std::move(lines); }
  const std::vector<std::string>& getHeaders() const { return m_headers; }
  void setTag(std::string tag) { m_tag = std::move(tag); }
  const std::string& getTag() const { return m_tag; }
  // Not owned; handed back unchanged with the response.
  void setUserData(void* data) { m_userData = data; }
  void* getUserData() const { return m_userData; }
  void setResponseCallback(Callback callback) { m_callback = std::move(callback); }
  const Callback& getResponseCallback() const { return m_callback; }

 private:
  HttpRequest() = default;

  std::string m_url;
  std::vector<std::string> m_headers;
  std::string m_tag;
  void* m_userData = nullptr;
  Callback m_callback;
};

}  // namespace kv
