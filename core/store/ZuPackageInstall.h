// ZuPackageInstall: puts a package archive into the package tree (root + "kelvoria/.package") as
// one step, so that the menus, which scan the tree, see a package whole or not at all. The archive
// is unpacked into a hidden working folder beside the markers ("kelvoria/.NAME.stage"); only when
// every entry unpacked whole (and at least one file) is the folder marked committed, its files
// renamed into the tree one by one (an older file of the same name stays whole until the new one
// replaces it) and the installed marker renamed into place last. A failed unpacking (bad entry,
// full disk, nothing to install) leaves the tree exactly as it was. The tree is walked and its
// folders made without following any link, so a link planted in it cannot lead the files
// elsewhere. A process killed while unpacking leaves a folder without the commit mark, which the
// next start removes; one killed while moving leaves a committed folder, which the next start
// moves in to the end, marker included. Files are not synced: this guards against a killed
// process, not against a lost power supply.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/store/ZuZipExtractor.h"

class ZuPackageInstall {
 public:
  // A server package's entries name the tree themselves (".package/author/...") and its marker
  // holds "0"; the default package's entries start with the author folder and its marker is the
  // stored copy of the archive itself.
  enum class Kind { Server, Default };

  // `home`: root + "kelvoria" (no trailing "/"); `name`: the archive name, which names the marker
  // (home + "/" + name) and the working folder.
  ZuPackageInstall(std::string home, std::string name);

  // Makes the working folder before the archive is whole (a download does); install() makes it
  // itself when it was not begun. False (logged) when it cannot.
  bool begin();
  // Where entries unpacked ahead of the install may be put (made by whoever puts them there):
  // inside the working folder, beside the staged tree, never moved in, removed with the folder.
  std::string early() const;
  // Unpacks `archive` and moves it into the tree; true once the marker is in place. For the
  // default package the archive file itself becomes the marker (it must lie below `home`); a
  // server package's archive is left for the caller to remove. Entries `prepared` ahead in the
  // folder `preparedFd` (ZuZipExtractor::usePrepared) are moved in instead of unpacked again.
  bool install(const std::string& archive, Kind kind, int preparedFd = -1,
               const ZuZipExtractor::PreparedEntries* prepared = nullptr);
  // Removes the working folder of an install begun and not finished.
  void discard() const { removeStage(); }

  // At start (and before a download): finishes the committed installs a killed process left and
  // removes the uncommitted ones.
  static void recover(const std::string& home);

  // Writes `bytes` as the file `name` directly in the package tree, never through a link, under a
  // working name first; false (logged) when the tree is a link or the file cannot be written.
  static bool placeTreeFile(const std::string& home, const std::string& name,
                            const std::vector<uint8_t>& bytes);

  // The working folder's name for an archive name.
  static std::string stageName(const std::string& name);

 private:
  bool writeMarker(Kind kind, const std::string& archive);
  bool commit();
  // Makes the staged folders in the tree and renames the staged files into place.
  bool moveIn(int home, int staged);
  void removeStage() const;
  std::string stagePath() const { return m_home + "/" + m_stage; }

  std::string m_home;
  std::string m_name;
  std::string m_stage;
  bool m_begun = false;
};
