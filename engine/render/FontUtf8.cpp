/*
 * Turns UTF-8 bytes into code points in one forward pass. The lead byte fixes the sequence length
 * and the range of the second byte, and the bytes after it add six bits each. A sequence that
 * breaks off yields a single replacement character.
 */
#include "engine/render/FontUtf8.h"

#include <cstdint>

namespace kv {

namespace {

bool isContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

std::u32string decodeUtf8(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    const uint8_t lead = static_cast<uint8_t>(utf8[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    int length = 0;
    char32_t value = 0;
    // Bounds of the second byte exclude overlong forms, surrogates and values past U+10FFFF
    // up front, so a bad sequence is cut at its first impossible byte.
    uint8_t secondMin = 0x80, secondMax = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      value = lead & 0x0F;
      if (lead == 0xE0) secondMin = 0xA0;
      if (lead == 0xED) secondMax = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      value = lead & 0x07;
      if (lead == 0xF0) secondMin = 0x90;
      if (lead == 0xF4) secondMax = 0x8F;
    } else {
      out.push_back(kReplacementCharacter);
      ++i;
      continue;
    }
    size_t consumed = 1;
    bool valid = true;
    for (int k = 1; k < length; ++k) {
      if (i + consumed >= n) {
        valid = false;
        break;
      }
      const uint8_t byte = static_cast<uint8_t>(utf8[i + consumed]);
      const bool inRange = k == 1 ? (byte >= secondMin && byte <= secondMax) : isContinuation(byte);
      if (!inRange) {
        valid = false;
        break;
      }
      // For E2 82 AC the lead leaves 2, then 2 << 6 | 0x02 gives 0x82, and 0x82 << 6 | 0x2C gives
      // 0x20AC.
      value = (value << 6) | (byte & 0x3F);
      ++consumed;
    }
    out.push_back(valid ? value : kReplacementCharacter);
    // A rejected byte is not counted in consumed, so it is read again as a possible lead: E2 41
    // gives U+FFFD, then 'A'.
    i += consumed;
  }
  return out;
}

}  // namespace kv
