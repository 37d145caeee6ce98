// Text conversion between the core's 8-bit UTF-8 and Java's UTF-16 strings. Characters outside
// the BMP become surrogate pairs and come back as one 4-byte UTF-8 sequence; NUL survives.
// Malformed input (bad UTF-8 bytes, unpaired surrogates) becomes U+FFFD, never a crash.
#pragma once

#include <string>

namespace kvjni {

std::u16string utf8ToUtf16(const std::string& utf8);
std::string utf16ToUtf8(const char16_t* text, size_t length);
inline std::string utf16ToUtf8(const std::u16string& text) {
  return utf16ToUtf8(text.data(), text.size());
}

}  // namespace kvjni
