// Font lookup: a font name (family, optionally with ":style=...") or a font file path becomes a
// file and face index, through the font catalogue in use (FontCatalog.h). A name the catalogue
// only approximates (its best match has another family) counts as unknown and yields the
// default CJK-capable font, so labels never silently switch to an unrelated Latin-only face.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/render/FontCatalog.h"

namespace kv {

class FontResolver {
 public:
  // Puts `catalog` in place of the one in use (at first the engine's FontFileCatalog). Faces
  // the rasterizer already holds stay until its purge().
  static void setCatalog(std::unique_ptr<FontCatalog> catalog);
  static FontCatalog& catalog();

  // The face used for "null", "" and unknown names: Noto Sans CJK (Korean first), then other
  // CJK faces, NanumGothic, Droid Sans Fallback, then the catalogue's last resort.
  static std::optional<FontFileRef> defaultFont();
  // The face for `fontName`; falls back to defaultFont().
  static std::optional<FontFileRef> resolve(const std::string& fontName);
  // A scalable face that covers `codepoint`, for characters neither the chosen nor the default
  // face has.
  static std::optional<FontFileRef> findFontCovering(char32_t codepoint);
  // Case-, space- and hyphen-insensitive comparison of family names.
  static bool sameFamily(const std::string& a, const std::string& b);

 private:
  struct CatalogSlot;
};

}  // namespace kv
