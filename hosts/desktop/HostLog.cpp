#include "hosts/desktop/HostLog.h"

#include "engine/base/Log.h"

namespace kvdesk {

HostLog::HostLog(const std::string& path) {
  if (path.empty()) return;
  m_file = kv::openFile(path, "w");
  if (!m_file) kv::log("simulated host: cannot open the host log %s", path.c_str());
}

namespace {

// A tab or line break inside a text would break the one-line-per-call format; the backslash is
// escaped too, so that every line reads back unambiguously.
void appendEscaped(std::string& line, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '\t':
        line += "\\t";
        break;
      case '\n':
        line += "\\n";
        break;
      case '\r':
        line += "\\r";
        break;
      case '\\':
        line += "\\\\";
        break;
      default:
        line += c;
        break;
    }
  }
}

}  // namespace

void HostLog::write(const std::string& method, const std::vector<std::string>& args) {
  std::string line = method;
  for (const auto& arg : args) {
    line += '\t';
    appendEscaped(line, arg);
  }
  line += "\n";
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_file) return;
  std::fwrite(line.data(), 1, line.size(), m_file.get());
  std::fflush(m_file.get());
}

}  // namespace kvdesk
