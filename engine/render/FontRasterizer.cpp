/*
 * Turns UTF-8 text and a style into an RGBA bitmap. render() finds a primary face for the font
 * name, gives each character a face, glyph and advance through layoutChar(), lets FontLayout break
 * the lines and then writes coverage into alpha. m_facesByFile owns the faces, while the name,
 * codepoint and default caches hold plain pointers to them, so purge() must clear all of them
 * together. Failed lookups are cached too and stay failed until purge().
 */
#include "engine/render/FontRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <set>

#include "engine/base/Log.h"
#include "engine/base/Singleton.h"
#include "engine/render/FontResolver.h"
#include "engine/render/FontUtf8.h"

namespace kv {

namespace {

// Larger bitmaps than this would not fit a GLES 2 texture on common phones.
constexpr int kMaxBitmapSide = 4096;
constexpr int kMaxPixelSize = 512;
constexpr int kSpacesPerTab = 4;

// Characters that only steer rendering; a face without them draws nothing rather than a box.
bool isIgnorable(char32_t c) {
  // Zero-width and direction marks, invisible operators, variation selectors, the byte order mark
  // and tag characters.
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x2060 && c <= 0x206F) ||
         (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || (c >= 0xE0000 && c <= 0xE0FFF);
}

bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// Rounds up so that a partly covered pixel counts: 130 (just over 2 pixels) gives 3.
int ceil26_6(int64_t v) {
  return static_cast<int>((v + 63) >> 6);
}

}  // namespace

FontRasterizer* FontRasterizer::getInstance() {
  return Singleton<FontRasterizer>::get();
}

FontRasterizer::FontRasterizer() {
  if (FT_Init_FreeType(&m_library) != 0) {
    log("font: FreeType init failed");
    // With a null library faceForFile() returns null for every font, and render() then gives an
    // empty bitmap.
    m_library = nullptr;
  }
}

FontRasterizer::~FontRasterizer() {
  // The faces have to be released while the library still exists.
  purge();
  if (m_library) FT_Done_FreeType(m_library);
}

void FontRasterizer::purge() {
  m_facesByName.clear();
  m_refsByName.clear();
  m_fallbackByCodepoint.clear();
  m_default = nullptr;
  m_defaultLooked = false;
  // The owning map goes last, after everything that points into it.
  m_facesByFile.clear();
}

std::optional<FontFileRef> FontRasterizer::resolvedFont(const std::string& fontName) {
  auto it = m_refsByName.find(fontName);
  // An empty result is stored as well, so an unknown name is resolved once.
  if (it == m_refsByName.end())
    it = m_refsByName.emplace(fontName, FontResolver::resolve(fontName)).first;
  return it->second;
}

FontFace* FontRasterizer::faceForFile(const std::optional<FontFileRef>& ref) {
  if (!ref || !m_library) return nullptr;
  // The face index is part of the key because one collection file can hold several faces. Names
  // that resolve to the same file and index share one FontFace and its glyphs.
  const std::string key = ref->path + "#" + std::to_string(ref->faceIndex);
  auto it = m_facesByFile.find(key);
  // A file that fails to load leaves a null entry and is not opened again; loops over this map
  // must expect null.
  if (it == m_facesByFile.end())
    it = m_facesByFile.emplace(key, FontFace::load(m_library, ref->path, ref->faceIndex)).first;
  return it->second.get();
}

FontFace* FontRasterizer::defaultFace() {
  // A separate flag, because a null m_default is also a valid answer: looked for, none found.
  if (!m_defaultLooked) {
    m_defaultLooked = true;
    m_default = faceForFile(FontResolver::defaultFont());
  }
  return m_default;
}

FontFace* FontRasterizer::faceForName(const std::string& fontName) {
  if (auto it = m_facesByName.find(fontName); it != m_facesByName.end()) return it->second;
  FontFace* face = faceForFile(resolvedFont(fontName));
  if (!face) face = defaultFace();
  m_facesByName[fontName] = face;
  return face;
}

FontFace* FontRasterizer::fallbackFaceFor(char32_t codepoint) {
  if (auto it = m_fallbackByCodepoint.find(codepoint); it != m_fallbackByCodepoint.end())
    return it->second;
  FontFace* face = faceForFile(FontResolver::findFontCovering(codepoint));
  // The face itself has the last word: if its own lookup gives 0, the codepoint is recorded as
  // having no fallback.
  if (face && face->glyphIndex(codepoint) == 0) face = nullptr;
  m_fallbackByCodepoint[codepoint] = face;
  return face;
}

// Tries the primary face, then the default one, then any installed face. Only when all of them
// lack the character does being ignorable matter, and it then takes no space.
FontLayoutChar FontRasterizer::layoutChar(FontFace* primary, char32_t codepoint, int pixelSize) {
  FontLayoutChar out;
  out.codepoint = codepoint;
  // Stays in the list without a face or advance, since breakLines() ends lines at it.
  if (codepoint == U'\n') return out;
  // A tab borrows the glyph of a space and multiplies its advance: a space of 384 units (6 pixels)
  // makes a tab of 1536 (24 pixels).
  const char32_t drawn = codepoint == U'\t' ? U' ' : codepoint;
  FontFace* face = primary;
  uint32_t index = primary->glyphIndex(drawn);
  if (index == 0) {
    if (FontFace* cjk = defaultFace(); cjk && cjk != primary && cjk->glyphIndex(drawn) != 0) {
      face = cjk;
    } else if (FontFace* other = fallbackFaceFor(drawn)) {
      face = other;
    } else if (isIgnorable(drawn)) {
      return out;
    }
    // Still nothing: the chosen face's ".notdef" shows that a character was there.
    index = face->glyphIndex(drawn);
  }
  out.face = face;
  out.glyphIndex = index;
  // If the glyph cannot be rendered the advance stays 0. A success also fills the cache that the
  // drawing loop reads later.
  if (const FontGlyph* glyph = face->glyph(index, pixelSize))
    out.advance = glyph->advance * (codepoint == U'\t' ? kSpacesPerTab : 1);
  return out;
}

TextBitmap FontRasterizer::render(std::string_view utf8, const TextStyle& style) {
  TextBitmap bitmap;
  FontFace* primary = faceForName(style.fontName);
  if (!primary) {
    log("font: no usable font for \"%s\"", style.fontName.c_str());
    return bitmap;
  }
  // Done before this text asks for its first glyph, and for all loaded faces, since fallback faces
  // fill caches too.
  for (auto& [key, face] : m_facesByFile)
    if (face) face->trimCache();
  const int pixelSize = std::clamp(style.pixelSize, 1, kMaxPixelSize);

  std::vector<FontLayoutChar> chars;
  for (char32_t c : decodeUtf8(utf8)) {
    if (c != U'\n' && c != U'\t' && isControl(c)) continue;  // "\r" of "\r\n" and the like
    chars.push_back(layoutChar(primary, c, pixelSize));
  }

  // One line height for the whole text: the tallest face in use, so fallback glyphs fit.
  std::set<FontFace*> faces{primary};
  for (const auto& ch : chars)
    if (ch.face) faces.insert(ch.face);
  FontLineMetrics metrics;
  for (FontFace* face : faces) {
    const FontLineMetrics m = face->lineMetrics(pixelSize);
    metrics.ascent = std::max(metrics.ascent, m.ascent);
    metrics.descent = std::max(metrics.descent, m.descent);
    metrics.lineHeight = std::max(metrics.lineHeight, m.lineHeight);
  }
  // Ascent and descent may come from different faces: 20 + 5 and 18 + 8 need 28, more than either
  // face alone.
  metrics.lineHeight = std::max(metrics.lineHeight, metrics.ascent + metrics.descent);

  // A negative wrap width becomes 0, which means no wrapping.
  const int wrapWidth = std::clamp(style.wrapWidth, 0, kMaxBitmapSide);
  const std::vector<FontLayoutLine> lines =
      FontLayout::breakLines(chars, static_cast<int64_t>(wrapWidth) * 64);
  bitmap.lineCount = static_cast<int>(lines.size());
  bitmap.lineHeight = metrics.lineHeight;

  int textWidth = 0;
  for (const auto& line : lines)
    textWidth = std::max(textWidth, ceil26_6(line.width));
  // The line count includes empty lines, so blank lines take up height too.
  const int textHeight = bitmap.lineCount * metrics.lineHeight;
  int width = wrapWidth > 0 ? wrapWidth : textWidth;
  int height = style.boxHeight > 0 ? style.boxHeight : textHeight;
  if (width > kMaxBitmapSide || height > kMaxBitmapSide)
    log("font: text of %dx%d pixels clipped to %d", width, height, kMaxBitmapSide);
  width = std::clamp(width, 0, kMaxBitmapSide);
  height = std::clamp(height, 0, kMaxBitmapSide);
  bitmap.width = width;
  bitmap.height = height;
  // No pixels are allocated here, but the line count, line height and any nonzero side are already
  // set for the caller.
  if (bitmap.empty()) return bitmap;

  // White everywhere; the glyphs only write alpha.
  bitmap.rgba.assign(static_cast<size_t>(width) * height * 4, 255);
  for (size_t i = 3; i < bitmap.rgba.size(); i += 4)
    bitmap.rgba[i] = 0;

  // Text taller than its box gets a negative top: 60 pixels in a box of 40 start at -10 when
  // centred and -20 at the bottom. The row test below drops what falls outside.
  int top = 0;
  if (style.vAlign == TextVAlignment::Center) top = (height - textHeight) / 2;
  if (style.vAlign == TextVAlignment::Bottom) top = height - textHeight;

  for (size_t li = 0; li < lines.size(); ++li) {
    const FontLayoutLine& line = lines[li];
    // Trailing spaces are not in line.width, so they do not shift centred or right-aligned text.
    const int lineWidth = ceil26_6(line.width);
    int left = 0;
    if (style.hAlign == TextHAlignment::Center) left = (width - lineWidth) / 2;
    if (style.hAlign == TextHAlignment::Right) left = width - lineWidth;
    const int baseline = top + static_cast<int>(li) * metrics.lineHeight + metrics.ascent;
    int64_t pen = static_cast<int64_t>(left) * 64;
    for (size_t i = line.begin; i < line.end; ++i) {
      const FontLayoutChar& ch = chars[i];
      if (ch.face && !FontLayout::isSpace(ch.codepoint)) {
        if (const FontGlyph* glyph = ch.face->glyph(ch.glyphIndex, pixelSize)) {
          // The pen stays in 26.6 units and is rounded per glyph, so errors do not add up: three
          // advances of 666 reach 1998, drawn at 31, where rounding each advance first would give
          // 30.
          const int x0 = static_cast<int>((pen + 32) >> 6) + glyph->left;
          const int y0 = baseline - glyph->top;
          for (int gy = 0; gy < glyph->height; ++gy) {
            const int y = y0 + gy;
            if (y < 0 || y >= height) continue;
            for (int gx = 0; gx < glyph->width; ++gx) {
              const int x = x0 + gx;
              if (x < 0 || x >= width) continue;
              uint8_t& alpha = bitmap.rgba[(static_cast<size_t>(y) * width + x) * 4 + 3];
              // Where glyphs overlap the stronger coverage wins; adding 200 and 100 would wrap
              // around to 44 in a byte.
              alpha = std::max(alpha, glyph->coverage[static_cast<size_t>(gy) * glyph->width + gx]);
            }
          }
        }
      }
      // Moves on even when nothing was drawn, which is how spaces and tabs take up room.
      pen += ch.advance;
    }
  }
  return bitmap;
}

}  // namespace kv
