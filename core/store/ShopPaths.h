// Where the shop keeps a package archive while it is fetched and, once unpacked, the installed
// marker that stands in its place: root + "kelvoria/" + the last non-empty "/"-part of the
// archive address. An address without a usable name gives an empty path (never installed).
#pragma once

#include <string>

class ShopPaths {
 public:
  ShopPaths() = delete;

  static std::string getDownloadPath(const std::string& archiveUrl);
  // A file exists at the archive's marker path.
  static bool isInstalled(const std::string& archiveUrl);
};
