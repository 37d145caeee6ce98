// Reading back the simulated host's log (one line per call or command it received,
// "METHOD<TAB>ARG...") in the app tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kvtest {

inline std::vector<std::string> hostLogLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The commands of native_order lines, in order.
inline std::vector<std::string> hostCommands(const std::vector<std::string>& lines) {
  static const std::string kOrder = "native_order\t";
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (line.rfind(kOrder, 0) == 0) out.push_back(line.substr(kOrder.size()));
  return out;
}

}  // namespace kvtest
