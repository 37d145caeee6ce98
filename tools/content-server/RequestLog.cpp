/*
 * Splits a raw request head into its parts and appends such records to a file as JSON lines.
 * Parsing and formatting are static and touch no shared state; the mutex guards the stream in
 * write(), which drops the record when no file is open.
 */
#include "tools/content-server/RequestLog.h"

#include <json/json.h>

namespace kvserver {

bool RequestLog::open(const std::string& file) {
  m_out.open(file, std::ios::out | std::ios::app);
  return m_out.is_open();
}

void RequestLog::write(const LoggedRequest& request) {
  // Formatted before the lock is taken, so threads wait for each other only during the file write.
  const std::string line = toJson(request);
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_out.is_open()) return;
  m_out << line << '\n';
  m_out.flush();
}

std::string RequestLog::toJson(const LoggedRequest& request) {
  Json::Value root(Json::objectValue);
  root["method"] = request.method;
  root["path"] = request.path;
  root["query"] = request.query;
  // An array of pairs, since a JSON object would lose the order and merge repeated names.
  Json::Value headers(Json::arrayValue);
  for (const auto& [name, value] : request.headers) {
    Json::Value pair(Json::arrayValue);
    pair.append(name);
    pair.append(value);
    headers.append(pair);
  }
  root["headers"] = headers;
  Json::StreamWriterBuilder builder;
  // Empty indentation keeps the record on one line, which the line-based log depends on.
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, root);
}

LoggedRequest RequestLog::parseHead(const std::string& head) {
  LoggedRequest out;
  size_t pos = 0;
  bool first = true;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(pos, end - pos);
    pos = end + 2;
    if (line.empty()) break;
    if (first) {
      first = false;
      const size_t sp1 = line.find(' ');
      // First and last space bound the target: "GET /a?x=1 HTTP/1.1" gives path "/a" and query
      // "x=1", and a target with spaces inside stays whole.
      const size_t sp2 = line.rfind(' ');
      out.method = line.substr(0, sp1);
      const std::string target =
          sp1 == std::string::npos ? "" : line.substr(sp1 + 1, sp2 > sp1 ? sp2 - sp1 - 1 : 0);
      const size_t q = target.find('?');
      out.path = target.substr(0, q);
      if (q != std::string::npos) out.query = target.substr(q + 1);
      continue;
    }
    const size_t colon = line.find(':');
    // A line without a colon is kept as a name with an empty value, so the log still shows it.
    if (colon == std::string::npos) {
      out.headers.emplace_back(line, "");
      continue;
    }
    size_t valueStart = colon + 1;
    while (valueStart < line.size() && (line[valueStart] == ' ' || line[valueStart] == '\t')) {
      ++valueStart;
    }
    out.headers.emplace_back(line.substr(0, colon), line.substr(valueStart));
  }
  return out;
}

}  // namespace kvserver
