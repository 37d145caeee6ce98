/*
 * Opens one scalable face and renders its glyphs on demand into 8-bit coverage, kept in a map
 * under pixel size and glyph index. A FreeType face has one current size, so metrics and rendering
 * both pass through selectSize() first. A glyph not yet in the map is copied out of FreeType's
 * slot, which the next load overwrites.
 */
#include "engine/render/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "engine/base/Log.h"

namespace kv {

namespace {

// Rendered glyphs kept per face before the cache starts over; a few screens of CJK text at
// several sizes fit comfortably.
constexpr size_t kMaxCachedGlyphs = 8192;
constexpr int kMaxPixelSize = 1024;

// Rounds 26.6 fixed point up to whole pixels: 64 gives 1, 65 gives 2.
int ceilPixels(FT_Pos value26_6) {
  return static_cast<int>((value26_6 + 63) >> 6);
}

}  // namespace

std::unique_ptr<FontFace> FontFace::load(FT_Library library, const std::string& path,
                                         int faceIndex) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), faceIndex, &face) != 0 || !face) {
    log("font: cannot open %s", path.c_str());
    return nullptr;
  }
  if (!FT_IS_SCALABLE(face)) {
    log("font: %s has no scalable outlines", path.c_str());
    // No FontFace owns the handle yet, so it is released by hand on this path.
    FT_Done_Face(face);
    return nullptr;
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  return std::unique_ptr<FontFace>(new FontFace(face, path));
}

FontFace::FontFace(FT_Face face, std::string path) : m_face(face), m_path(std::move(path)) {}

// The face belongs to its FT_Library, so this must run before the library is shut down.
FontFace::~FontFace() {
  FT_Done_Face(m_face);
}

uint32_t FontFace::glyphIndex(char32_t codepoint) const {
  return FT_Get_Char_Index(m_face, codepoint);
}

bool FontFace::selectSize(int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  // m_currentSize starts at 0 and the clamp gives at least 1, so the first call does reach
  // FreeType.
  if (pixelSize == m_currentSize) return true;
  if (FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
  m_currentSize = pixelSize;
  return true;
}

FontLineMetrics FontFace::lineMetrics(int pixelSize) {
  FontLineMetrics metrics;
  if (!selectSize(pixelSize)) return metrics;
  const FT_Size_Metrics& m = m_face->size->metrics;
  metrics.ascent = ceilPixels(m.ascender);
  // FreeType counts the descender as negative below the baseline; the sign is flipped here.
  metrics.descent = ceilPixels(-m.descender);
  // Rounding up can outgrow the face's own height: ascent 19 and descent 6 with height 24 give 25.
  metrics.lineHeight = std::max(ceilPixels(m.height), metrics.ascent + metrics.descent);
  return metrics;
}

void FontFace::trimCache() {
  if (m_glyphs.size() >= kMaxCachedGlyphs) m_glyphs.clear();
}

const FontGlyph* FontFace::glyph(uint32_t glyphIndex, int pixelSize) {
  const auto key = std::make_pair(pixelSize, glyphIndex);
  // Only successes are stored; a glyph that failed is tried again at the next call.
  if (auto it = m_glyphs.find(key); it != m_glyphs.end()) return &it->second;
  if (!selectSize(pixelSize)) return nullptr;
  // Light hinting snaps only vertically: crisp baselines without distorting CJK shapes.
  if (FT_Load_Glyph(m_face, glyphIndex, FT_LOAD_TARGET_LIGHT) != 0) return nullptr;
  FT_GlyphSlot slot = m_face->glyph;
  // Some faces embed ready bitmaps at certain sizes; those skip rendering and may be one bit per
  // pixel.
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0)
    return nullptr;
  const FT_Bitmap& bitmap = slot->bitmap;
  FontGlyph glyph;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  glyph.advance = slot->advance.x;
  glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
  for (int y = 0; y < glyph.height; ++y) {
    // Rows are stepped by pitch, not width, since FreeType may pad them.
    const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    uint8_t* out = glyph.coverage.data() + static_cast<size_t>(y) * glyph.width;
    for (int x = 0; x < glyph.width; ++x) {
      // One-bit rows hold eight pixels a byte, leftmost in the high bit: x = 10 reads byte 1 with
      // mask 0x20. Grey rows with fewer levels are stretched to 0..255, so level 15 of 16 becomes
      // 255.
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
        out[x] = bitmap.num_grays > 1 && bitmap.num_grays != 256
                     ? static_cast<uint8_t>(row[x] * 255 / (bitmap.num_grays - 1))
                     : row[x];
      else
        out[x] = 0;
    }
  }
  // Map nodes stay put when others are added, so pointers handed out earlier survive this
  // insertion.
  return &m_glyphs.emplace(key, std::move(glyph)).first->second;
}

}  // namespace kv
