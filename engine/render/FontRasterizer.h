// Text to pixels: fontconfig lookup, FreeType rendering, line breaking and alignment. The
// result is straight-alpha RGBA8, white with the glyph coverage in alpha, so a sprite colour
// tints it. Characters the chosen face lacks come from the default CJK face, then from any
// installed face that has them. Faces and glyphs are cached for the process. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/FontFace.h"
#include "engine/render/FontLayout.h"
#include "engine/render/FontResolver.h"

namespace kv {

template <class T>
class Singleton;

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

struct TextStyle {
  std::string fontName;  // family, "family:style=Bold", a font file, or ""/"null" for default
  int pixelSize = 24;
  int wrapWidth = 0;  // pixels; 0 = lines end only at "\n"
  int boxHeight = 0;  // pixels; 0 = as tall as the text, else text is placed and clipped in it
  TextHAlignment hAlign = TextHAlignment::Left;
  TextVAlignment vAlign = TextVAlignment::Top;
};

struct TextBitmap {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, rows top-first
  int lineCount = 0;
  int lineHeight = 0;
  bool empty() const { return width == 0 || height == 0; }
};

class FontRasterizer {
 public:
  static FontRasterizer* getInstance();
  ~FontRasterizer();
  FontRasterizer(const FontRasterizer&) = delete;
  FontRasterizer& operator=(const FontRasterizer&) = delete;

  // Width is the wrap width when one is set, else the widest line; height is the box height
  // when set, else the lines. An empty text gives an empty bitmap of that box.
  TextBitmap render(std::string_view utf8, const TextStyle& style);
  // The file a font name resolves to (after the fallback to the default face).
  std::optional<FontFileRef> resolvedFont(const std::string& fontName);
  // Drops every cached face and glyph (tests; after fonts were installed).
  void purge();

 private:
  friend class Singleton<FontRasterizer>;
  FontRasterizer();
  FontFace* faceForName(const std::string& fontName);
  FontFace* faceForFile(const std::optional<FontFileRef>& ref);
  FontFace* defaultFace();
  FontFace* fallbackFaceFor(char32_t codepoint);
  FontLayoutChar layoutChar(FontFace* primary, char32_t codepoint, int pixelSize);

  FT_Library m_library = nullptr;
  std::map<std::string, std::unique_ptr<FontFace>> m_facesByFile;
  std::map<std::string, FontFace*> m_facesByName;
  std::map<std::string, std::optional<FontFileRef>> m_refsByName;
  std::map<char32_t, FontFace*> m_fallbackByCodepoint;  // null: no installed face has it
  bool m_defaultLooked = false;
  FontFace* m_default = nullptr;
};

}  // namespace kv
