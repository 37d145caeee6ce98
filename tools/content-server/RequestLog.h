// The content server's request log: one JSON object per line and request, with the method, the
// path, the raw query and the header lines in the order they arrived. Safe to use from the
// server's connection threads.
#pragma once

#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kvserver {

struct LoggedRequest {
  std::string method;
  std::string path;
  std::string query;  // as sent, still percent-encoded; empty without "?"
  std::vector<std::pair<std::string, std::string>> headers;
};

class RequestLog {
 public:
  bool open(const std::string& file);
  bool isOpen() const { return m_out.is_open(); }
  void write(const LoggedRequest& request);
  static std::string toJson(const LoggedRequest& request);
  // Reads a request head (request line, header lines, empty line) as received.
  static LoggedRequest parseHead(const std::string& head);

 private:
  std::mutex m_mutex;
  std::ofstream m_out;
};

}  // namespace kvserver
