// One FreeType face with its rendered glyphs cached per pixel size. Grey-scale coverage only;
// bitmap-only faces (colour emoji) are refused at load time. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace kv {

// A rendered glyph: coverage rows top-first, placed relative to the pen on the baseline.
struct FontGlyph {
  int left = 0;  // pixels from the pen to the bitmap's left edge
  int top = 0;   // pixels from the baseline up to the bitmap's top row
  int width = 0, height = 0;
  int64_t advance = 0;  // 26.6 fixed point pixels
  std::vector<uint8_t> coverage;
};

// Vertical metrics of the face at one pixel size, in whole pixels.
struct FontLineMetrics {
  int ascent = 0;
  int descent = 0;  // positive, below the baseline
  int lineHeight = 0;
};

class FontFace {
 public:
  // Null (and a log line) when the file cannot be opened or holds no scalable face.
  static std::unique_ptr<FontFace> load(FT_Library library, const std::string& path, int faceIndex);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const std::string& path() const { return m_path; }
  // 0 when the face has no glyph for the character (index 0 is ".notdef").
  uint32_t glyphIndex(char32_t codepoint) const;
  FontLineMetrics lineMetrics(int pixelSize);
  // Null when FreeType cannot render the glyph. Pointers stay valid until trimCache().
  const FontGlyph* glyph(uint32_t glyphIndex, int pixelSize);
  // Drops the rendered glyphs once there are too many; call between two texts, never while
  // glyph pointers are held.
  void trimCache();

 private:
  FontFace(FT_Face face, std::string path);
  bool selectSize(int pixelSize);

  FT_Face m_face;
  std::string m_path;
  int m_currentSize = 0;
  std::map<std::pair<int, uint32_t>, FontGlyph> m_glyphs;
};

}  // namespace kv
