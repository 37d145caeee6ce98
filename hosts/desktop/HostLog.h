// The simulated host's log: one line per call or command it receives, "METHOD<TAB>ARG<TAB>...",
// texts with tab, CR, LF and backslash escaped as \t \r \n \\; written and flushed as it happens
// so a crash or a killed run still leaves every line.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/FileHandle.h"

namespace kvdesk {

class HostLog {
 public:
  // An empty path logs nowhere. A file that cannot be opened is reported once in the engine log.
  explicit HostLog(const std::string& path);

  void write(const std::string& method, const std::vector<std::string>& args);

 private:
  std::mutex m_mutex;
  kv::FileHandle m_file;
};

}  // namespace kvdesk
