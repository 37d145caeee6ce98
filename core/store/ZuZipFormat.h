// The fields of the zip format that more than one reader here takes apart.
#pragma once

#include <cstdint>

class ZuZipFormat {
 public:
  ZuZipFormat() = delete;

  static constexpr unsigned kMethodStored = 0;
  static constexpr unsigned kMethodDeflated = 8;
  static constexpr unsigned kFlagEncrypted = 1;
  static constexpr unsigned kFlagSizesAfterData = 8;
  // A 32-bit size field holding this says "the size is in the ZIP64 extra field".
  static constexpr uint64_t kZip64Marker = 0xffffffff;

  // The little-endian number in the `bytes` bytes at `p`.
  static uint64_t littleEndian(const unsigned char* p, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
      value = value << 8 | p[i];
    return value;
  }
};
