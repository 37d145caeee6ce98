/*
 * Turns server addresses into paths below the storage root and routes pictures to whoever shows
 * them. Download and cache paths both start from fileNameOf, whose empty result means refused and
 * is passed on as an empty path. A cached picture is delivered directly, a missing one is handed
 * to ZuHttp, so setImageDelivery has to run before the first loadImage. The hidden working names
 * built here are the ones removeDownloadLeftovers later recognises.
 */
#include "core/store/ZuStorage.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/state/StringUtil.h"
#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuHttp.h"
#include "core/store/ZuPackageInstall.h"
#include "core/store/ZuUtil.h"
#include "engine/base/Log.h"

namespace {

constexpr const char* kStoreFolder = "kelvoria/";
constexpr const char* kCacheFolder = "kelvoria/.cache/";
constexpr const char* kPartialSuffix = ".part";
constexpr const char* kPendingMarkerSuffix = ".marker";
// Files the core keeps beside the markers: an archive of this name would replace them.
constexpr const char* kOwnFiles[] = {"history_body.txt", "default.zip", "default_en.zip",
                                     "canvas_draft.json", "canvas_draft.json.tmp"};

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Counts as the splitter does: "a/b/" has two slashes, giving 3, less the trailing empty part, so
// 2.
int countParts(const std::string& url) {
  int parts = 1 + static_cast<int>(std::count(url.begin(), url.end(), '/'));
  if (!url.empty() && url.back() == '/') --parts;  // the splitter drops a trailing empty part
  return parts;
}

// The leading dot rules out "." and ".." as well as the hidden working names. "/" needs no test
// because the name comes from a split at "/". The bytes are read as unsigned so that UTF-8 bytes,
// negative in a signed char, are not taken for control characters.
bool isPlainFileName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || c == '\\') return false;
  }
  return true;
}

// Only the last part changes, so the working file stays in its marker's folder: "kelvoria/a.zip"
// with ".part" becomes "kelvoria/.a.zip.part".
std::string withHiddenName(const std::string& path, const char* suffix) {
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, start) + "." + path.substr(start) + suffix;
}

}  // namespace

ZuStorage* ZuStorage::getInstance() {
  return kv::Singleton<ZuStorage>::get();
}

std::string ZuStorage::fileNameOf(const std::string& url) {
  if (countParts(url) >= kMaxUrlParts) {
    kv::log("address of %d or more parts refused: %.80s", kMaxUrlParts, url.c_str());
    return {};
  }
  int count = 0;
  std::unique_ptr<std::string[]> parts = StringUtil::strSplitSmall(url, "/", &count);
  for (int i = count - 1; i >= 0; --i) {
    const std::string& name = parts[i];
    if (name.empty()) continue;
    if (!isPlainFileName(name)) {
      kv::log("file name refused: %s", name.c_str());
      return {};
    }
    return name;
  }
  return {};
}

std::string ZuStorage::getDownloadPath(const std::string& url) const {
  const std::string name = fileNameOf(url);
  if (name.empty()) return {};
  for (const char* own : kOwnFiles) {
    if (name == own) {
      kv::log("archive name refused, the core keeps a file of that name: %s", name.c_str());
      return {};
    }
  }
  return ZuGlobalVal::LOCAl_PATH + kStoreFolder + name;
}

// The core's own names need no check here, since pictures go into a folder of their own.
std::string ZuStorage::getCachePath(const std::string& url) const {
  const std::string name = fileNameOf(url);
  return name.empty() ? std::string() : ZuGlobalVal::LOCAl_PATH + kCacheFolder + name;
}

void ZuStorage::loadImage(int id, const std::string& url) const {
  if (url.empty()) return;
  const std::string cached = getCachePath(url);
  if (cached.empty()) {
    kv::log("picture %s: no cache name", url.c_str());
    return;
  }
  if (!ZuUtil::isExistFile(cached)) {
    ZuHttp::getInstance()->downloadUrlImage(url, id, cached);
    return;
  }
  loadImageLocal(id, cached);
}

// Both copies are needed: the local one serves cached pictures, ZuHttp's the fetched ones.
void ZuStorage::setImageDelivery(const ImageDelivery& delivery) {
  m_image_delivery = delivery;
  ZuHttp::getInstance()->setImageDelivery(delivery);
}

void ZuStorage::loadImageLocal(int id, const std::string& path) const {
  if (m_image_delivery) m_image_delivery(id, path);
}

bool ZuStorage::isInstalled(const std::string& url) const {
  const std::string path = getDownloadPath(url);
  return !path.empty() && ZuUtil::isExistFile(path);
}

std::string ZuStorage::getPartialPath(const std::string& markerPath) {
  return withHiddenName(markerPath, kPartialSuffix);
}

std::string ZuStorage::getPendingMarkerPath(const std::string& markerPath) {
  return withHiddenName(markerPath, kPendingMarkerSuffix);
}

// Must not run during a download, whose working files look just like leftovers.
void ZuStorage::removeDownloadLeftovers() const {
  const std::string folder = ZuGlobalVal::LOCAl_PATH + kStoreFolder;
  std::vector<std::string> files;
  ZuUtil::searchSubFile(files, folder.substr(0, folder.size() - 1));
  for (const std::string& file : files) {
    const std::string name = file.substr(file.rfind('/') + 1);
    // Only the hidden working names of a download: "." + archive name + suffix.
    const bool partial = endsWith(name, kPartialSuffix) &&
                         name.size() > 1 + std::char_traits<char>::length(kPartialSuffix);
    const bool marker = endsWith(name, kPendingMarkerSuffix) &&
                        name.size() > 1 + std::char_traits<char>::length(kPendingMarkerSuffix);
    // An archive called "x.part" has a marker without the leading dot, which stays.
    if (name[0] != '.' || !(partial || marker)) continue;
    kv::log("removing the leftover of an interrupted download: %s", name.c_str());
    std::remove(file.c_str());
  }
  // The ".stage" folders are settled here; the home path is passed without its trailing "/".
  ZuPackageInstall::recover(folder.substr(0, folder.size() - 1));
}
