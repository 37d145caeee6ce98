#include "hosts/desktop/HostLog.h"

#include "engine/base/Log.h"

namespace kvdesk {

HostLog::HostLog(const std::string& path) {
  if (path.empty()) return;
  m_file = std::fopen(path.c_str(), "w");
  if (!m_file) kv::log("simulated host: cannot open the host log %s", path.c_str());
}

HostLog::~HostLog() {
  if (m_file) std::fclose(m_file);
}

void HostLog::write(const std::string& method, const std::vector<std::string>& args) {
  std::string line = method;
  for (const auto& arg : args)
    line += "\t" + arg;
  line += "\n";
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_file) return;
  std::fwrite(line.data(), 1, line.size(), m_file);
  std::fflush(m_file);
}

}  // namespace kvdesk
