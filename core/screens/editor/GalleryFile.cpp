#include "core/screens/editor/GalleryFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/base/Log.h"

namespace {

constexpr const char* kExtension = ".png";
constexpr const char* kTemporarySuffix = ".part";
// The PNG writer's own temporary name adds this to the path it is given.
constexpr const char* kWriterSuffix = ".tmp";
// "YYYY-MM-DD_hh-mm-ss": a '#' stands for a digit.
constexpr const char* kStampPattern = "####-##-##_##-##-##";

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool isHardLinkRefusal(int error) {
  // Storage without hard links (FAT, some FUSE mounts) refuses link() with one of these.
  return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS ||
         error == EMLINK || error == EXDEV;
}

}  // namespace

std::string GalleryFile::relativeName(const std::tm& local) {
  char name[64];
  std::snprintf(name, sizeof name, "sticker_gallery/%04d-%02d-%02d_%02d-%02d-%02d.png",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec);
  return name;
}

std::string GalleryFile::numberedName(const std::string& path, int n) {
  if (n <= 1) return path;
  const size_t ext =
      path.size() >= std::strlen(kExtension) && path.compare(path.size() - std::strlen(kExtension),
                                                             std::string::npos, kExtension) == 0
          ? path.size() - std::strlen(kExtension)
          : path.size();
  return path.substr(0, ext) + "_" + std::to_string(n) + path.substr(ext);
}

std::string GalleryFile::temporaryPath(const std::string& finalPath) {
  const size_t slash = finalPath.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return finalPath.substr(0, nameStart) + "." + finalPath.substr(nameStart) + kTemporarySuffix;
}

GalleryFile::Placed GalleryFile::linkInto(const std::string& tempPath,
                                          const std::string& candidate) {
  // link() fails with EEXIST instead of replacing: the check and the placing are one step.
  if (::link(tempPath.c_str(), candidate.c_str()) == 0) {
    if (::unlink(tempPath.c_str()) != 0)
      kv::log("gallery: cannot remove %s: %s", tempPath.c_str(), std::strerror(errno));
    return Placed::Done;
  }
  const int error = errno;
  if (error == EEXIST) return Placed::Taken;
  if (isHardLinkRefusal(error)) return Placed::NoHardLinks;
  kv::log("gallery: cannot place %s: %s", candidate.c_str(), std::strerror(error));
  return Placed::Failed;
}

GalleryFile::Placed GalleryFile::renameInto(const std::string& tempPath,
                                            const std::string& candidate) {
  // Only the main thread writes this folder, so nothing can take the name between the two calls.
  struct stat st;
  if (::lstat(candidate.c_str(), &st) == 0) return Placed::Taken;
  if (std::rename(tempPath.c_str(), candidate.c_str()) == 0) return Placed::Done;
  kv::log("gallery: cannot place %s: %s", candidate.c_str(), std::strerror(errno));
  return Placed::Failed;
}

std::string GalleryFile::commit(const std::string& tempPath, const std::string& finalPath) {
  bool hardLinks = true;
  for (int n = 1; n <= kMaxNamesPerSecond; ++n) {
    const std::string candidate = numberedName(finalPath, n);
    Placed placed = hardLinks ? linkInto(tempPath, candidate) : Placed::NoHardLinks;
    if (placed == Placed::NoHardLinks) {
      hardLinks = false;
      placed = renameInto(tempPath, candidate);
    }
    if (placed == Placed::Done) return candidate;
    if (placed == Placed::Failed) {
      std::remove(tempPath.c_str());
      return "";
    }
  }
  kv::log("gallery: no free name for %s", finalPath.c_str());
  std::remove(tempPath.c_str());
  return "";
}

bool GalleryFile::isLeftoverName(const std::string& name) {
  // "." + relativeName's file name + ".part" [+ ".tmp"]: temporary files are only ever made
  // beside the unnumbered name.
  std::string rest = name;
  if (endsWith(rest, kWriterSuffix)) rest.resize(rest.size() - std::strlen(kWriterSuffix));
  const std::string tail = std::string(kExtension) + kTemporarySuffix;
  if (rest.empty() || rest[0] != '.' || !endsWith(rest, tail)) return false;
  const std::string stem = rest.substr(1, rest.size() - 1 - tail.size());
  const size_t stampLength = std::strlen(kStampPattern);
  if (stem.size() != stampLength) return false;
  for (size_t i = 0; i < stampLength; ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(stem[i])) != 0;
    if (kStampPattern[i] == '#' ? !digit : stem[i] != kStampPattern[i]) return false;
  }
  return true;
}

int GalleryFile::removeLeftovers(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;  // no gallery folder yet: nothing was saved
  int removed = 0;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (!isLeftoverName(name)) continue;
    // A link or a folder under such a name is not ours: only plain files are written here.
    std::error_code statError;
    if (!fs::is_regular_file(fs::symlink_status(entry.path(), statError))) continue;
    if (::unlink(entry.path().c_str()) == 0) {
      ++removed;
      kv::log("gallery: removed the leftover %s", name.c_str());
    } else {
      kv::log("gallery: cannot remove %s: %s", name.c_str(), std::strerror(errno));
    }
  }
  return removed;
}
