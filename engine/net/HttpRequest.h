// One request of the engine's HTTP client: a GET of an address with header lines, a tag and user
// data that come back with the response, and the completion that runs on the main thread.
// Requests are reference counted and touched on the main thread only; the worker copies what it
// needs before the transfer starts. Each request bounds its whole transfer (deadline) and its body
// (refused as it streams past the limit), and says whether it must wait for the ordered requests
// before it.
#pragma once

#include <chrono>
#include <cstddef>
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

  // Bounds of a request that sets none: generous, so that only a broken peer meets them.
  static constexpr std::chrono::milliseconds kDefaultDeadline{120000};
  static constexpr size_t kDefaultMaxBodyBytes = size_t{64} << 20;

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
  // The transfer is given up when it has not ended this long after it started, however steadily
  // bytes arrive (a peer dripping one byte a second never trips the read time-out).
  void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }
  std::chrono::milliseconds getDeadline() const { return m_deadline; }
  // A body longer than this is refused while it arrives, never held whole.
  void setMaxBodyBytes(size_t bytes) { m_maxBodyBytes = bytes; }
  size_t getMaxBodyBytes() const { return m_maxBodyBytes; }
  // Ordered requests (the default) run one after another in the order they were sent, so their
  // completions come in that order too. Parallel ones run beside them and beside each other, a
  // few at a time, so one slow peer holds back none of the others.
  void setParallel(bool parallel) { m_parallel = parallel; }
  bool isParallel() const { return m_parallel; }

 private:
  HttpRequest() = default;

  std::string m_url;
  std::vector<std::string> m_headers;
  std::string m_tag;
  void* m_userData = nullptr;
  Callback m_callback;
  std::chrono::milliseconds m_deadline = kDefaultDeadline;
  size_t m_maxBodyBytes = kDefaultMaxBodyBytes;
  bool m_parallel = false;
};

}  // namespace kv
