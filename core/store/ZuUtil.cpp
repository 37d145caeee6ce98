/*
 * Lists one level of a folder by entry type and tests paths for existence. Both searches share one
 * scan; a folder that cannot be opened is logged and adds nothing, so the caller's list looks the
 * same as for an empty one.
 */
#include "core/store/ZuUtil.h"

#include <dirent.h>
#include <sys/stat.h>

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
void scan(std::vector<std::string>& out, const std::string& folder, unsigned char wantedType) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    kv::log("dir close");
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_type != wantedType || isDotEntry(entry->d_name)) continue;
    std::string name = entry->d_name;
    if (wantedType == DT_DIR && isHiddenFolder(name)) continue;
    out.push_back(folder + "/" + name);
  }
  closedir(dir);
}

}  // namespace

void ZuUtil::searchSubFolder(std::vector<std::string>& out, const std::string& folder) {
  scan(out, folder, DT_DIR);
}

void ZuUtil::searchSubFile(std::vector<std::string>& out, const std::string& folder) {
  scan(out, folder, DT_REG);
}

bool ZuUtil::isExistFile(const std::string& path) {
  struct stat info;
  // stat follows links, so a link whose destination is gone counts as missing.
  return !path.empty() && stat(path.c_str(), &info) == 0;
}
