// Directory scans used by the package menus and the canvas to discover installed packages, and
// an existence test. Listings come in the order the file system yields them (no sorting);
// results are appended to the caller's list, which is never cleared. A scan returns false when
// the folder could not be listed, opened or read to its end (logged); it then appends nothing,
// so a folder that cannot be read never passes for an empty one.
#pragma once

#include <string>
#include <vector>

class ZuUtil {
 public:
  ZuUtil() = delete;

  // Appends folder + "/" + name for every sub-folder, skipping names that contain "admin" or
  // "_deco" (case-sensitive): those hold menu icons and the built-in set, not packages.
  static bool searchSubFolder(std::vector<std::string>& out, const std::string& folder);
  // Appends folder + "/" + name for every regular file.
  static bool searchSubFile(std::vector<std::string>& out, const std::string& folder);
  // True when a file or folder exists at `path`; false for anything that cannot be reached.
  static bool isExistFile(const std::string& path);
};
