/*
 * Moves a finished temporary file to its final name without replacing a file that is already
 * there. commit() walks through numbered candidates and tries each with a hard link, or with a
 * check and a rename where the storage has no hard links. It returns the name that was free, or an
 * empty string after removing the temporary file, so the caller has nothing to clean up on
 * failure.
 */
#include "core/editor/GalleryFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/base/Log.h"

namespace {

constexpr const char* kExtension = ".png";
constexpr const char* kTemporarySuffix = ".part";

bool isHardLinkRefusal(int error) {
  // Storage without hard links (FAT, some FUSE mounts) refuses link() with one of these.
  return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS ||
         error == EMLINK || error == EXDEV;
}

}  // namespace

std::string GalleryFile::relativeName(const std::tm& local) {
  char name[64];
  // struct tm counts years from 1900 and months from 0, hence the two additions. The name is only
  // exact to the second, so two pictures of the same second get the same one and commit() has to
  // number them.
  std::snprintf(name, sizeof name, "sticker_gallery/%04d-%02d-%02d_%02d-%02d-%02d.png",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec);
  return name;
}

std::string GalleryFile::numberedName(const std::string& path, int n) {
  if (n <= 1) return path;
  // The number goes before the extension: "a.png" with n = 2 gives "a_2.png", while a path without
  // ".png" gets it at the end. The length is tested first because the unsigned subtraction would
  // wrap on a shorter path.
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
  // "dir/a.png" becomes "dir/.a.png.part". Staying in the same folder keeps both names on one file
  // system, which link() and rename() need.
  return finalPath.substr(0, nameStart) + "." + finalPath.substr(nameStart) + kTemporarySuffix;
}

GalleryFile::Placed GalleryFile::linkInto(const std::string& tempPath,
                                          const std::string& candidate) {
  // link() fails with EEXIST instead of replacing: the check and the placing are one step.
  if (::link(tempPath.c_str(), candidate.c_str()) == 0) {
    // Both names now lead to the same file, so a failed unlink() leaves a spare name behind but
    // the picture is placed: still Done.
    if (::unlink(tempPath.c_str()) != 0)
      kv::log("gallery: cannot remove %s: %s", tempPath.c_str(), std::strerror(errno));
    return Placed::Done;
  }
  // Kept at once, since later library calls may overwrite errno.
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
  // rename() would silently replace an existing file, so the name is checked first. lstat() also
  // counts a dangling symbolic link as taken.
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
      // The refusal concerns the storage, not the name: this same candidate is retried by rename,
      // and later ones skip link() altogether.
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
