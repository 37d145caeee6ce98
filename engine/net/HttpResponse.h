// The outcome of one HttpRequest as its completion sees it: whether the transfer ran to its end,
// the HTTP status, the body received (also the part of a transfer that broke off) and an error
// text.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/net/HttpRequest.h"

namespace kv {

class HttpResponse {
 public:
  HttpResponse(RefPtr<HttpRequest> request, bool completed, long status, std::vector<char> body,
               std::string error)
      : m_request(std::move(request)),
        m_completed(completed),
        m_status(status),
        m_body(std::move(body)),
        m_error(std::move(error)) {}

  HttpRequest* getHttpRequest() const { return m_request.get(); }
  // The transfer ran to its end (whatever the status).
  bool isCompleted() const { return m_completed; }
  // Completed with a 2xx status.
  bool isSucceed() const { return m_completed && m_status >= 200 && m_status < 300; }
  // 0 when no status line arrived.
  long getResponseCode() const { return m_status; }
  const std::vector<char>& getResponseData() const { return m_body; }
  // Empty when the transfer completed.
  const std::string& getErrorBuffer() const { return m_error; }

 private:
  RefPtr<HttpRequest> m_request;
  bool m_completed;
  long m_status;
  std::vector<char> m_body;
  std::string m_error;
};

}  // namespace kv
