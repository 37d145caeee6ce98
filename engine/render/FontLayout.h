// Line breaking for rendered text: explicit "\n", wrapping at a width, Latin words broken at
// spaces, CJK text between any two characters (not before closing or after opening
// punctuation). A word longer than the width is cut between characters. No shaping or bidi.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

class FontFace;

// One character ready for layout: which face draws it and how far it moves the pen.
struct FontLayoutChar {
  char32_t codepoint = 0;
  FontFace* face = nullptr;  // null draws nothing (line breaks, ignorable characters)
  uint32_t glyphIndex = 0;
  int64_t advance = 0;  // 26.6 fixed point pixels
};

// A line is chars[begin, end); width excludes trailing spaces, in 26.6 pixels.
struct FontLayoutLine {
  size_t begin = 0, end = 0;
  int64_t width = 0;
};

class FontLayout {
 public:
  // wrapWidth <= 0 only breaks at "\n". Never returns an empty list for non-empty input.
  static std::vector<FontLayoutLine> breakLines(const std::vector<FontLayoutChar>& chars,
                                                int64_t wrapWidth);
  static bool isSpace(char32_t c);
  static bool isCjk(char32_t c);
  // True when a line may start at chars[i] (i > 0), looking only at the two neighbours.
  static bool canBreakBefore(char32_t previous, char32_t current);
};

}  // namespace kv
