/*
 * Keeps two maps from full path to texture with different ownership, plus a plain list of live
 * textures. addImage fills the map that holds references, so its textures stay until a remove call
 * drops them. sharedFileTexture stores bare pointers checked against the file's size and time,
 * which stay valid because unregisterTexture erases the entry as a texture goes. reloadAll walks
 * the live list, so it reaches textures held by neither map.
 */
#include "engine/render/TextureCache.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "engine/base/Log.h"
#include "engine/base/Singleton.h"
#include "engine/platform/FileUtils.h"

namespace kv {

TextureCache* TextureCache::getInstance() {
  // Lives for the process: textures released after main returns still unregister safely.
  return Singleton<TextureCache>::get();
}

RefPtr<Texture2D> TextureCache::addImage(const std::string& pathOrAssetName) {
  std::string fullPath = FileUtils::getInstance()->fullPathForFilename(pathOrAssetName);
  if (fullPath.empty()) fullPath = pathOrAssetName;
  auto found = m_byPath.find(fullPath);
  if (found != m_byPath.end()) return found->second;
  RefPtr<Texture2D> texture = Texture2D::createWithFile(fullPath);
  if (!texture) {
    log("TextureCache: cannot load %s", pathOrAssetName.c_str());
    return nullptr;
  }
  m_byPath.emplace(fullPath, texture);
  return texture;
}

RefPtr<Texture2D> TextureCache::sharedFileTexture(const std::string& pathOrAssetName) {
  std::string fullPath = FileUtils::getInstance()->fullPathForFilename(pathOrAssetName);
  if (fullPath.empty()) fullPath = pathOrAssetName;
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(fullPath, ec);
  // Asked only when the size was read: a success here would clear ec and hide the first failure.
  const auto written =
      ec ? std::filesystem::file_time_type() : std::filesystem::last_write_time(fullPath, ec);
  if (ec) {
    log("TextureCache: cannot read %s", fullPath.c_str());
    return nullptr;
  }
  const int64_t mtime =
      std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count();
  auto found = m_sharedFiles.find(fullPath);
  if (found != m_sharedFiles.end() && found->second.size == size && found->second.mtime == mtime)
    return found->second.texture;
  RefPtr<Texture2D> texture = Texture2D::createWithFile(fullPath);
  if (!texture) {
    log("TextureCache: cannot load %s", fullPath.c_str());
    return nullptr;
  }
  // The texture of the file as it was stays with the items that show it.
  m_sharedFiles[fullPath] = {texture.get(), size, mtime};
  return texture;
}

void TextureCache::removeTextureForKey(const std::string& pathOrAssetName) {
  // Keys are full paths, so a short name usually misses here and is resolved on the next line as
  // addImage did.
  if (m_byPath.erase(pathOrAssetName) > 0) return;
  m_byPath.erase(FileUtils::getInstance()->fullPathForFilename(pathOrAssetName));
}

void TextureCache::removeAllTextures() {
  m_byPath.clear();
}

size_t TextureCache::removeUnusedTextures() {
  // A count of 1 is the map's own reference.
  return std::erase_if(m_byPath,
                       [](const auto& entry) { return entry.second->referenceCount() == 1; });
}

void TextureCache::reloadAll(bool onlyStale) {
  int failed = 0;
  for (Texture2D* texture : m_live) {
    // A name of 0, or one this context doesn't know, falls through to the rebuild.
    if (onlyStale && texture->getName() && glIsTexture(texture->getName())) continue;
    if (!texture->reload()) ++failed;
  }
  if (failed > 0)
    log("TextureCache: %d of %zu textures could not be rebuilt", failed, m_live.size());
}

void TextureCache::registerTexture(Texture2D* texture) {
  if (std::find(m_live.begin(), m_live.end(), texture) == m_live.end()) m_live.push_back(texture);
}

void TextureCache::unregisterTexture(Texture2D* texture) {
  if (!texture->getPath().empty()) {
    auto shared = m_sharedFiles.find(texture->getPath());
    // The pointer must match too: after a rewrite the old texture has the same path, and its end
    // must not erase the newer one's entry.
    if (shared != m_sharedFiles.end() && shared->second.texture == texture)
      m_sharedFiles.erase(shared);
  }
  auto it = std::find(m_live.begin(), m_live.end(), texture);
  if (it != m_live.end()) {
    *it = m_live.back();
    // The last element fills the gap, so the list's order is not kept.
    m_live.pop_back();
  }
}

}  // namespace kv
