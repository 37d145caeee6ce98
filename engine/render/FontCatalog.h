// Where the font resolver finds its faces. The engine's own catalogue (FontFileCatalog) knows
// only font files: those a phone's host hands over and those among the assets. A desktop host
// puts one backed by the system's font configuration in its place (FontResolver::setCatalog).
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

class FontCatalog {
 public:
  virtual ~FontCatalog() = default;
  // The face of `fontName` (a family, optionally with ":style=..."), only when a face of that
  // very family is there: never an unrelated stand-in.
  virtual std::optional<FontFileRef> findFamily(const std::string& fontName) = 0;
  // Some face for Korean text, for when none of the default families is there.
  virtual std::optional<FontFileRef> lastResort() = 0;
  // A scalable face that has a glyph for `codepoint`.
  virtual std::optional<FontFileRef> findCovering(char32_t codepoint) = 0;
};

}  // namespace kv
