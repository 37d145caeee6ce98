// Line breaking with fixed advances (10 pixels per character), independent of installed fonts.
#include <gtest/gtest.h>

#include "engine/render/FontLayout.h"

namespace kv {
namespace {

// Feeds the line breaker hand-made characters of equal width, so each break depends only on the
// text and the wrap width. The helpers build those characters and turn the returned ranges back
// into text, which the table compares. Widths count in 64ths of a pixel, hence the factor 64.
constexpr int64_t kAdvance = 10 * 64;

std::vector<FontLayoutChar> charsOf(const std::u32string& text) {
  std::vector<FontLayoutChar> chars;
  // A newline has no advance, so it adds nothing to a line's width.
  for (char32_t c : text)
    chars.push_back({c, nullptr, 0, c == U'\n' ? 0 : kAdvance});
  return chars;
}

std::vector<std::u32string> linesOf(const std::u32string& text, int wrapPixels) {
  const auto chars = charsOf(text);
  std::vector<std::u32string> out;
  for (const auto& line : FontLayout::breakLines(chars, int64_t{wrapPixels} * 64))
    out.push_back(text.substr(line.begin, line.end - line.begin));
  return out;
}

TEST(FontLayout, BreaksLines) {
  using Lines = std::vector<std::u32string>;
  struct Case {
    const char* name;
    std::u32string text;
    int wrap;
    Lines expected;
  };
  // With "one two three" at 75, "one two" takes 70 and its space may hang over the edge, while
  // "three" moves down. Before a closing mark the preceding character moves down too, as the mark
  // may not start a line.
  const Case cases[] = {
      {"no wrap", U"hello world", 0, {U"hello world"}},
      {"explicit newlines", U"a\nbc\n\nd", 0, {U"a", U"bc", U"", U"d"}},
      {"trailing newline", U"ab\n", 0, {U"ab", U""}},
      {"latin at spaces", U"one two three", 75, {U"one two ", U"three"}},
      {"spaces hang past the width", U"ab    cd", 40, {U"ab    ", U"cd"}},
      {"long word is cut", U"abcdefgh", 30, {U"abc", U"def", U"gh"}},
      {"korean word longer than the line is cut", U"가나다라마", 20, {U"가나", U"다라", U"마"}},
      {"korean at spaces", U"가나 다라마", 40, {U"가나 ", U"다라마"}},
      {"korean next to chinese", U"가나漢字", 30, {U"가나漢", U"字"}},
      {"japanese keeps closing mark", U"あいう。えお", 30, {U"あい", U"う。え", U"お"}},
      {"chinese keeps opening mark", U"你「好」吗", 30, {U"你", U"「好」", U"吗"}},
      {"latin word next to cjk", U"漢字abc", 40, {U"漢字", U"abc"}},
      {"wrap with newline", U"aa bb\ncc", 30, {U"aa ", U"bb", U"cc"}},
      {"glyph wider than the line", U"ab", 5, {U"a", U"b"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(linesOf(c.text, c.wrap), c.expected) << c.name;
}

TEST(FontLayout, LineWidthLeavesOutTrailingSpaces) {
  const auto chars = charsOf(U"ab  cd");
  // Four characters take 40 of the 45 pixels and "c" would reach 50, so the break comes after the
  // spaces.
  const auto lines = FontLayout::breakLines(chars, 45 * 64);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].width, 2 * kAdvance);
  EXPECT_EQ(lines[1].width, 2 * kAdvance);
  EXPECT_TRUE(FontLayout::breakLines({}, 0).empty());
}

}  // namespace
}  // namespace kv
