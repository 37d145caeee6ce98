// Font lookup through fontconfig: a font name (family, optionally with ":style=...") or a font
// file path becomes a file and face index. A name fontconfig only approximates (its best match
// has another family) counts as unknown and yields the default CJK-capable font, so labels
// never silently switch to an unrelated Latin-only face.
#pragma once

#include <optional>
#include <string>

namespace kv {

struct FontFileRef {
  std::string path;
  int faceIndex = 0;
  std::string family;  // first family name of the face, for logs and tests
  bool operator==(const FontFileRef&) const = default;
};

class FontResolver {
 public:
  // The face used for "null", "" and unknown names: Noto Sans CJK (Korean first), then other
  // CJK faces, then whatever fontconfig offers for Korean text.
  static std::optional<FontFileRef> defaultFont();
  // The face for `fontName`; falls back to defaultFont().
  static std::optional<FontFileRef> resolve(const std::string& fontName);
  // A scalable face that covers `codepoint`, for characters neither the chosen nor the default
  // face has.
  static std::optional<FontFileRef> findFontCovering(char32_t codepoint);
  // Case-, space- and hyphen-insensitive comparison of family names.
  static bool sameFamily(const std::string& a, const std::string& b);
};

}  // namespace kv
