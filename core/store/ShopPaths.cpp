/*
 * Turns an archive address into its local path and tests for a file there.
 */
#include "core/store/ShopPaths.h"

#include <memory>

#include "core/app/StringUtil.h"
#include "core/app/ZuGlobalVal.h"
#include "core/store/ZuUtil.h"

namespace {
constexpr const char* kStoreFolder = "kelvoria/";
}

std::string ShopPaths::getDownloadPath(const std::string& archiveUrl) {
  int count = 0;
  std::unique_ptr<std::string[]> parts = StringUtil::strSplitSmall(archiveUrl, "/", &count);
  // Scans from the end, so "x/pack.zip//" skips the empty last field and yields "pack.zip".
  for (int i = count - 1; i >= 0; --i) {
    const std::string& name = parts[i];
    if (name.empty()) continue;
    // A server answer decides this name: "." or ".." would point at a folder, not a file.
    if (name == "." || name == "..") return {};
    // No slash is added after the root, so LOCAl_PATH must bring its own.
    return ZuGlobalVal::LOCAl_PATH + kStoreFolder + name;
  }
  return {};
}

bool ShopPaths::isInstalled(const std::string& archiveUrl) {
  const std::string path = getDownloadPath(archiveUrl);
  return !path.empty() && ZuUtil::isExistFile(path);
}
