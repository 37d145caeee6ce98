#include "engine/render/FontLayout.h"

#include <string_view>

namespace kv {

namespace {

// Punctuation that must stay with the character before it (closing marks, small kana-like
// marks) or with the one after it (opening marks).
constexpr std::u32string_view kNoBreakBefore =
    U",.!?:;)]}%、。，．！？：；）」』】〕〉》〙〗〛ー々ゝゞ・…‥〜～";
constexpr std::u32string_view kNoBreakAfter = U"([{（「『【〔〈《〘〖〚";

int64_t widthWithoutTrailingSpaces(const std::vector<FontLayoutChar>& chars, size_t begin,
                                   size_t end) {
  while (end > begin && FontLayout::isSpace(chars[end - 1].codepoint))
    --end;
  int64_t width = 0;
  for (size_t i = begin; i < end; ++i)
    width += chars[i].advance;
  return width;
}

}  // namespace

bool FontLayout::isSpace(char32_t c) {
  return c == U' ' || c == U'\t' || c == 0x3000;
}

bool FontLayout::isCjk(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) ||  // Hangul jamo
         (c >= 0x2E80 && c <= 0x2FDF) ||  // CJK radicals
         (c >= 0x3000 && c <= 0x30FF) ||  // CJK punctuation, hiragana, katakana
         (c >= 0x3130 && c <= 0x318F) ||  // Hangul compatibility jamo
         (c >= 0x31F0 && c <= 0x31FF) ||  // katakana extensions
         (c >= 0x3400 && c <= 0x4DBF) ||  // CJK extension A
         (c >= 0x4E00 && c <= 0x9FFF) ||  // CJK unified ideographs
         (c >= 0xAC00 && c <= 0xD7AF) ||  // Hangul syllables
         (c >= 0xF900 && c <= 0xFAFF) ||  // CJK compatibility ideographs
         (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width forms
         (c >= 0x20000 && c <= 0x3FFFF);  // CJK extensions B and later
}

// Korean sets spaces between words and breaks lines there, like Latin; only Chinese and
// Japanese text breaks between any two characters.
static bool isHangul(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
         (c >= 0xAC00 && c <= 0xD7AF);
}

static bool breaksAnywhere(char32_t c) {
  return FontLayout::isCjk(c) && !isHangul(c);
}

bool FontLayout::canBreakBefore(char32_t previous, char32_t current) {
  if (isSpace(current)) return false;  // spaces hang at the end of the line they follow
  if (isSpace(previous)) return true;
  if (kNoBreakBefore.find(current) != std::u32string_view::npos) return false;
  if (kNoBreakAfter.find(previous) != std::u32string_view::npos) return false;
  return breaksAnywhere(previous) || breaksAnywhere(current);
}

std::vector<FontLayoutLine> FontLayout::breakLines(const std::vector<FontLayoutChar>& chars,
                                                   int64_t wrapWidth) {
  std::vector<FontLayoutLine> lines;
  const size_t n = chars.size();
  if (n == 0) return lines;
  auto pushLine = [&](size_t begin, size_t end) {
    lines.push_back({begin, end, widthWithoutTrailingSpaces(chars, begin, end)});
  };
  size_t start = 0;
  size_t lastBreak = 0;  // index a line may start at; 0 = none on this line yet
  int64_t pen = 0;
  size_t i = 0;
  while (i < n) {
    const char32_t c = chars[i].codepoint;
    if (c == U'\n') {
      pushLine(start, i);
      start = ++i;
      lastBreak = 0;
      pen = 0;
      continue;
    }
    if (i > start && canBreakBefore(chars[i - 1].codepoint, c)) lastBreak = i;
    if (wrapWidth > 0 && i > start && !isSpace(c) && pen + chars[i].advance > wrapWidth) {
      // Back to the last opportunity, or cut here when the word alone is too wide. The first
      // character of a line is always placed, so every pass makes progress.
      const size_t breakAt = lastBreak > start ? lastBreak : i;
      pushLine(start, breakAt);
      i = start = breakAt;
      lastBreak = 0;
      pen = 0;
      continue;
    }
    pen += chars[i].advance;
    ++i;
  }
  pushLine(start, n);
  return lines;
}

}  // namespace kv
