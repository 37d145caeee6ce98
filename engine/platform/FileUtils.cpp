/*
 * Resolves asset names to paths and reads or writes whole files through stdio. Lookups and reads
 * go through fullPathForFilename, so a relative name is taken below the asset root, while writes
 * and removals use the path exactly as given. Failed reads, writes and folder creation are logged
 * and reported by the return value rather than thrown.
 */
#include "engine/platform/FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/base/Log.h"
#include "engine/base/Singleton.h"
#include "engine/platform/FileHandle.h"

namespace kv {

namespace fs = std::filesystem;

FileUtils* FileUtils::getInstance() {
  return Singleton<FileUtils>::get();
}

// No asset folder is built in: the program hands its own over (the desktop runner its
// repository's assets/, a phone's host the folder it unpacked them to). $KELVORIA_ASSETS stands
// in for that where no program does (test programs); without either, names resolve against the
// working folder.
FileUtils::FileUtils() {
  const char* env = getenv("KELVORIA_ASSETS");
  m_assetRoot = env && *env ? env : "";
  if (!m_assetRoot.empty() && m_assetRoot.back() != '/') m_assetRoot += '/';
  // The error_code overload keeps a missing temporary folder from throwing here. With /tmp the
  // result is /tmp/kelvoria/; the folder is not created at this point.
  std::error_code ec;
  m_writablePath = fs::temp_directory_path(ec).string() + "/kelvoria/";
}

// The slash is needed because names are simply appended: "data" becomes "data/", and "a.png" then
// gives "data/a.png". An empty root stays empty, as a lone slash would point at the file system
// root.
void FileUtils::setAssetRoot(const std::string& dir) {
  m_assetRoot = dir;
  if (!m_assetRoot.empty() && m_assetRoot.back() != '/') m_assetRoot += '/';
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
  // An empty name stays empty instead of turning into the asset root itself; the existence checks
  // rely on that to answer false.
  if (name.empty()) return name;
  if (name[0] == '/') return name;
  return m_assetRoot + name;
}

bool FileUtils::isFileExist(const std::string& nameOrPath) const {
  struct stat st;
  std::string path = fullPathForFilename(nameOrPath);
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileUtils::isDirectoryExist(const std::string& path) const {
  struct stat st;
  std::string full = fullPathForFilename(path);
  return !full.empty() && stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// On a read error the result is false, but out keeps the bytes read so far; getDataFromFile
// discards them.
bool FileUtils::readFile(const std::string& nameOrPath, std::vector<uint8_t>& out) const {
  out.clear();
  std::string path = fullPathForFilename(nameOrPath);
  FileHandle f = openFile(path, "rb");
  if (!f) {
    log("cannot open file %s: %s", path.c_str(), strerror(errno));
    return false;
  }
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f.get())) > 0)
    out.insert(out.end(), buf, buf + n);
  // fread returns 0 both at the end of the file and on an error, and only ferror tells them apart.
  const bool ok = !ferror(f.get());
  if (!ok) log("cannot read file %s", path.c_str());
  return ok;
}

// An empty result can mean an empty file or a failure; call readFile where the difference matters.
std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& nameOrPath) const {
  std::vector<uint8_t> out;
  if (!readFile(nameOrPath, out)) out.clear();
  return out;
}

std::string FileUtils::getStringFromFile(const std::string& nameOrPath) const {
  std::vector<uint8_t> data = getDataFromFile(nameOrPath);
  return std::string(data.begin(), data.end());
}

bool FileUtils::writeDataToFile(const std::string& path, const void* data, size_t size,
                                bool atomic) const {
  // The temporary file sits in the same folder because rename cannot cross file systems.
  std::string target = atomic ? path + ".tmp" : path;
  FileHandle f = openFile(target, "wb");
  if (!f) {
    log("cannot write file %s: %s", target.c_str(), strerror(errno));
    return false;
  }
  // With size 0 data is not touched, so it may be null and an empty file is written.
  bool ok = size == 0 || fwrite(data, 1, size, f.get()) == size;
  // The call stands left of && so that it runs even after an earlier failure; the close below
  // follows the same pattern.
  ok = fflush(f.get()) == 0 && ok;
  // The bytes must reach the disk before the rename, or a power loss could leave the final name on
  // incomplete data.
  if (atomic && ok) ok = fsync(fileno(f.get())) == 0;
  ok = closeFile(f) && ok;
  if (!ok) {
    log("cannot write file %s", target.c_str());
    // An atomic write that fails leaves the old file as it was. A plain one has already truncated
    // it when opening.
    if (atomic) remove(target.c_str());
    return false;
  }
  if (atomic && rename(target.c_str(), path.c_str()) != 0) {
    log("cannot rename %s: %s", target.c_str(), strerror(errno));
    remove(target.c_str());
    return false;
  }
  return true;
}

bool FileUtils::writeStringToFile(const std::string& path, const std::string& text,
                                  bool atomic) const {
  return writeDataToFile(path, text.data(), text.size(), atomic);
}

// A folder that already exists is no error, so repeated calls succeed.
bool FileUtils::createDirectories(const std::string& path) const {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec && !isDirectoryExist(path)) {
    log("cannot create folder %s: %s", path.c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

// Returns false without a log line, also when nothing exists at the path. remove deletes an empty
// folder too.
bool FileUtils::removeFile(const std::string& path) const {
  return remove(path.c_str()) == 0;
}

// Stores the path with its closing slash so callers can append names directly; creating the folder
// is left to them.
void FileUtils::setWritablePath(const std::string& dir) {
  m_writablePath = dir;
  if (!m_writablePath.empty() && m_writablePath.back() != '/') m_writablePath += '/';
}

}  // namespace kv
