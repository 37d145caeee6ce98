// GalleryFile: the name and the safe placing of a saved picture in the gallery folder. The name
// comes from the local time of the save; the PNG is first written under a hidden temporary name
// in the same folder and then put in place without replacing any file, so a failed save never
// leaves a half picture under a gallery name and a second save in the same second keeps the first.
// What a killed save leaves under the temporary names is removed at the next start.
#pragma once

#include <ctime>
#include <string>

class GalleryFile {
 public:
  // Below the storage root; the host creates it.
  static constexpr const char* kFolder = "sticker_gallery/";
  // Numbered names tried for saves within one second ("..._2.png" up to this number).
  static constexpr int kMaxNamesPerSecond = 99;

  // "sticker_gallery/YYYY-MM-DD_hh-mm-ss.png" for the local time `local`.
  static std::string relativeName(const std::tm& local);
  // The n-th name for the same second: n = 1 is `path` itself, n >= 2 inserts "_n" before ".png".
  static std::string numberedName(const std::string& path, int n);
  // A hidden file beside `finalPath` (a leading dot keeps gallery scanners away from it).
  static std::string temporaryPath(const std::string& finalPath);

  // Moves the finished file at `tempPath` to the first numbered name of `finalPath` that is
  // free, never replacing an existing file. Returns the path used, or "" on failure; the
  // temporary file is gone afterwards in either case.
  static std::string commit(const std::string& tempPath, const std::string& finalPath);

  // Removes what a save killed half-way left in `folder`: regular files under the names
  // temporaryPath gives (and the writer's own ".tmp" beside them). Anything else stays, whatever
  // it is called. Returns how many were removed; run at start, before any save.
  static int removeLeftovers(const std::string& folder);
  // True for the file names (no folder) removeLeftovers takes.
  static bool isLeftoverName(const std::string& name);

 private:
  enum class Placed { Done, Taken, NoHardLinks, Failed };
  static Placed linkInto(const std::string& tempPath, const std::string& candidate);
  static Placed renameInto(const std::string& tempPath, const std::string& candidate);
};
