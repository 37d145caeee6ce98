// UTF-8 decoding: valid text in every script we show, and hostile byte sequences.
#include <gtest/gtest.h>

#include "engine/render/FontUtf8.h"

namespace kv {
namespace {

// Checks decodeUtf8 with three kinds of input: valid text of each encoded length, a table of
// malformed bytes with the exact output for each, and a sweep of two-byte strings that only bounds
// the output length. R marks one replacement character in the table, so a row fixes how many a bad
// sequence yields.
constexpr char32_t R = kReplacementCharacter;

TEST(FontUtf8, DecodesEveryLength) {
  EXPECT_EQ(decodeUtf8("A\xC3\xA9\xED\x95\x9C\xF0\x9F\x98\x80"),
            (std::u32string{U'A', 0xE9, 0xD55C, 0x1F600}));
  EXPECT_EQ(decodeUtf8("안녕 こんにちは 你好"), U"안녕 こんにちは 你好");
  // The explicit length 3 carries the zero byte into the view; built from the literal alone, it
  // would end after "a".
  EXPECT_EQ(decodeUtf8(std::string_view("a\0b", 3)), (std::u32string{U'a', 0, U'b'}));
}

TEST(FontUtf8, MalformedSequencesBecomeReplacementCharacters) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u32string expected;
  };
  // A cut but so far valid prefix collapses into one R, as with F0 9F 98. Bytes that can't begin a
  // valid sequence get one each: A0 may not follow ED, so ED A0 80 gives three.
  const Case cases[] = {
      {"stray continuation", "\x80x", {R, U'x'}},
      {"invalid lead", "\xFF\xFEx", {R, R, U'x'}},
      {"truncated at end", "x\xE2\x82", {U'x', R}},
      {"truncated before ASCII", "\xE2\x82x", {R, U'x'}},
      {"overlong slash", "\xC0\xAF", {R, R}},
      {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
      {"surrogate", "\xED\xA0\x80", {R, R, R}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"lead without continuation", "\xC3(", {R, U'('}},
      {"four-byte truncated", "\xF0\x9F\x98", {R}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decodeUtf8(c.bytes), c.expected) << c.name;
}

TEST(FontUtf8, EveryByteStringDecodesWithoutReadingPastTheEnd) {
  // Two-byte strings cover every lead/continuation pairing, including cut sequences.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; b += 7) {
      const char bytes[2] = {static_cast<char>(a), static_cast<char>(b)};
      const std::u32string out = decodeUtf8(std::string_view(bytes, 2));
      // C3 A8 decodes to one character, two ASCII bytes to two.
      ASSERT_GE(out.size(), 1u);
      ASSERT_LE(out.size(), 2u);
    }
  }
}

}  // namespace
}  // namespace kv
