// ZuStorage: the path rules of the storage root. A package archive and its installed marker live
// at root + "kelvoria/" + the archive name (the last non-empty "/"-part of the download address);
// a remote picture is cached at root + "kelvoria/.cache/" + the last part of its address. Both
// names come from the server, so a name that could reach another file is refused (empty path):
// one that is not a plain file name, starts with ".", is one of the core's own files, or comes
// from an address of kMaxUrlParts "/"-parts or more (the splitter would silently cut it).
// A download works under hidden names beside its marker (".<name>.part", ".<name>.marker", the
// install's ".<name>.stage" folder), which no archive name can take; leftovers of a killed
// process are removed (or a committed install finished) at the next start.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Singleton.h"

class ZuStorage {
 public:
  static constexpr int kMaxUrlParts = 30;
  // What the installed marker of a package holds.
  static constexpr const char* kInstalledMarker = "0";

  static ZuStorage* getInstance();

  // Empty when the address gives no acceptable archive name.
  std::string getDownloadPath(const std::string& url) const;
  // Empty when the address gives no acceptable file name.
  std::string getCachePath(const std::string& url) const;
  // Where a picture asked for under an id goes once it is a local file: the picture buttons
  // register their own routing (the store knows no button). The downloads get the same one.
  using ImageDelivery = std::function<void(int id, const std::string& path)>;
  void setImageDelivery(const ImageDelivery& delivery);
  // Delivers the remote picture `url` for `id`, fetching it into the cache first when it is not
  // there yet.
  void loadImage(int id, const std::string& url) const;
  // Delivers the local picture `path` for `id`.
  void loadImageLocal(int id, const std::string& path) const;

  // A package counts as installed exactly when its marker exists.
  bool isInstalled(const std::string& url) const;
  // Where a download stores the archive while it is fetched and unpacked.
  static std::string getPartialPath(const std::string& markerPath);
  // Where the new marker is written before it is renamed onto its place.
  static std::string getPendingMarkerPath(const std::string& markerPath);
  // Removes the working files an interrupted download left in root + "kelvoria/", and settles
  // the install it may have been in the middle of (ZuPackageInstall::recover).
  void removeDownloadLeftovers() const;

  // The name an address gives under the rules above; empty when refused.
  static std::string fileNameOf(const std::string& url);

 private:
  friend class kv::Singleton<ZuStorage>;
  ZuStorage() = default;

  ImageDelivery m_image_delivery;
};
