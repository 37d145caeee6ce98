// File utilities: the read-only asset root, full-path resolution, whole-file reads and writes,
// folders, and the writable path below which everything the app writes goes.
// Relative names resolve against the asset root; absolute paths stand as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

template <class T>
class Singleton;

class FileUtils {
 public:
  static FileUtils* getInstance();

  void setAssetRoot(const std::string& dir);
  const std::string& getAssetRoot() const { return m_assetRoot; }
  std::string fullPathForFilename(const std::string& name) const;
  bool isFileExist(const std::string& nameOrPath) const;
  bool isDirectoryExist(const std::string& path) const;

  // An empty result and a log line when the file cannot be read.
  std::string getStringFromFile(const std::string& nameOrPath) const;
  std::vector<uint8_t> getDataFromFile(const std::string& nameOrPath) const;
  bool readFile(const std::string& nameOrPath, std::vector<uint8_t>& out) const;

  // Plain writes go straight to the file; atomic writes go to a temporary file beside it that
  // is renamed into place, so a crash never leaves a half file under the final name.
  bool writeDataToFile(const std::string& path, const void* data, size_t size,
                       bool atomic = false) const;
  bool writeStringToFile(const std::string& path, const std::string& text,
                         bool atomic = false) const;
  bool createDirectories(const std::string& path) const;
  bool removeFile(const std::string& path) const;

  // Ends with "/".
  void setWritablePath(const std::string& dir);
  const std::string& getWritablePath() const { return m_writablePath; }

 private:
  friend class Singleton<FileUtils>;
  FileUtils();
  std::string m_assetRoot;
  std::string m_writablePath;
};

}  // namespace kv
