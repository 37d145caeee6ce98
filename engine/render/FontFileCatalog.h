// The fonts of a platform without a font configuration (a phone): the font files the host hands
// over, then those in the asset folder's "fonts/" (.ttf, .otf, .ttc; every face of a
// collection). Families and styles are read from the files themselves, localised family names
// included. The files are read once, at the first question; main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/FontCatalog.h"

typedef struct FT_LibraryRec_* FT_Library;

namespace kv {

class FontFileCatalog : public FontCatalog {
 public:
  // The folder below the asset root whose font files are always in the catalogue.
  static constexpr const char* kAssetFolder = "fonts";

  // A name ending in .ttf, .otf or .ttc (any case).
  static bool isFontFile(const std::string& name);

  explicit FontFileCatalog(std::vector<std::string> files = {});
  ~FontFileCatalog() override;
  FontFileCatalog(const FontFileCatalog&) = delete;
  FontFileCatalog& operator=(const FontFileCatalog&) = delete;

  std::optional<FontFileRef> findFamily(const std::string& fontName) override;
  std::optional<FontFileRef> lastResort() override;
  std::optional<FontFileRef> findCovering(char32_t codepoint) override;

 private:
  struct Face;
  void load();
  void addFile(const std::string& path);

  std::vector<std::string> m_files;
  bool m_loaded = false;
  FT_Library m_library = nullptr;
  std::vector<std::unique_ptr<Face>> m_faces;
};

}  // namespace kv
