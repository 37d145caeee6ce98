// Unpacks a zip archive (minizip) below a target folder, entry by entry in central-directory
// order, each entry read in 4096-byte blocks into one reused output buffer. Folders of
// entry paths are created as needed (0777). Never writes outside the target: names that start
// with "/" or hold a ".." part (also between backslashes), names of 256 bytes or more and names
// with a NUL byte are skipped with a log line; an entry that fails to read or its CRC check is
// logged and its partial file removed.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

class ZuZipExtractor {
 public:
  static constexpr size_t kNameCapacity = 256;
  static constexpr size_t kReadBlock = 4096;

  ZuZipExtractor();
  // Returns the number of files written completely.
  int extract(const std::string& archive, const std::string& target);
  // Whether the last extract() could open its archive.
  bool opened() const { return m_opened; }

  // True when writing `name` below a target cannot leave the target.
  static bool isSafeEntryName(const std::string& name);

 private:
  bool extractCurrent(void* zip, const std::string& target);
  void makeFolders(const std::string& target, const std::string& name);
  static bool writeAll(int fd, const char* data, size_t size, const std::string& path);

  std::vector<char> m_output;
  bool m_opened = false;
  // Folders known to exist in this run, so that shared prefixes cost no further system calls.
  std::unordered_set<std::string> m_knownFolders;
};
