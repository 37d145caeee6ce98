// TextureCache: the textures loaded from files, one per full path, and the list of every live
// texture (cached or not) so that all of them can be rebuilt after the GL context was lost.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/Texture2D.h"

namespace kv {

template <class T>
class Singleton;

class TextureCache {
 public:
  static TextureCache* getInstance();

  // Null and a log line when the file is missing or not a readable picture.
  RefPtr<Texture2D> addImage(const std::string& pathOrAssetName);
  // A texture of the picture file shared by everyone who asks while the file stays
  // as it was (same size and modification time); a file rewritten under the same name gets a
  // texture of its own. Not kept by the cache: it goes when its last user lets it go.
  // Null and a log line when the file is missing or not a readable picture.
  RefPtr<Texture2D> sharedFileTexture(const std::string& pathOrAssetName);
  // By the name given to addImage or by its full path.
  void removeTextureForKey(const std::string& pathOrAssetName);
  void removeAllTextures();
  // Drops the cached textures nobody but the cache holds (a closed screen's pictures); what is
  // shown stays. Returns how many went. The director calls it when a scene leaves.
  size_t removeUnusedTextures();
  size_t cachedCount() const { return m_byPath.size(); }
  // Rebuilds every live texture in the current context; onlyStale skips those whose GL name is
  // valid in it.
  void reloadAll(bool onlyStale = false);

  // Called by Texture2D itself.
  void registerTexture(Texture2D* texture);
  void unregisterTexture(Texture2D* texture);

 private:
  friend class Singleton<TextureCache>;
  TextureCache() = default;
  struct SharedFile {
    Texture2D* texture;  // not owned; dropped from the map when it is destroyed
    uintmax_t size;
    int64_t mtime;  // nanoseconds, as the file system keeps them
  };
  std::unordered_map<std::string, RefPtr<Texture2D>> m_byPath;
  std::unordered_map<std::string, SharedFile> m_sharedFiles;
  std::vector<Texture2D*> m_live;  // not owned
};

}  // namespace kv
