// UTF-8 decoding for text rendering. Never fails: every malformed sequence (stray continuation
// byte, truncated or overlong form, surrogate, value above U+10FFFF) becomes one U+FFFD, and
// decoding resumes at the next byte that can start a character.
#pragma once

#include <string>
#include <string_view>

namespace kv {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

std::u32string decodeUtf8(std::string_view utf8);

}  // namespace kv
