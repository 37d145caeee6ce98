#include "core/store/ZuUtil.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <cstring>

#include "engine/base/Log.h"

namespace {

// Folder names that are never authors or packages.
constexpr const char* kHiddenFolderMarks[] = {"admin", "_deco"};

// Matches exactly "." and ".."; other hidden names such as ".cache" are kept.
bool isDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool isHiddenFolder(const std::string& name) {
  for (const char* mark : kHiddenFolderMarks)
    if (name.find(mark) != std::string::npos) return true;
  return false;
}

// Only entries whose type the listing reports are taken: links and unknown types are skipped.
// readdir's null is the end of the folder only when it leaves errno alone; a failed read drops
// what this folder had appended, so a folder is listed whole or not at all.
bool scan(std::vector<std::string>& out, const std::string& folder, unsigned char wantedType) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    kv::log("dir close");
    return false;
  }
  const size_t before = out.size();
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (!entry) break;
    if (entry->d_type != wantedType || isDotEntry(entry->d_name)) continue;
    std::string name = entry->d_name;
    if (wantedType == DT_DIR && isHiddenFolder(name)) continue;
    out.push_back(folder + "/" + name);
  }
  const int readError = errno;
  closedir(dir);
  if (readError == 0) return true;
  out.resize(before);
  kv::log("dir read failed: %s: %s", folder.c_str(), std::strerror(readError));
  return false;
}

}  // namespace

bool ZuUtil::searchSubFolder(std::vector<std::string>& out, const std::string& folder) {
  return scan(out, folder, DT_DIR);
}

bool ZuUtil::searchSubFile(std::vector<std::string>& out, const std::string& folder) {
  return scan(out, folder, DT_REG);
}

bool ZuUtil::isExistFile(const std::string& path) {
  struct stat info;
  // stat follows links, so a link whose destination is gone counts as missing.
  return !path.empty() && stat(path.c_str(), &info) == 0;
}
