// PngEncoder: writes 8-bit RGB or RGBA PNG bytes straight from RGBA8 rows in memory (a read-back
// framebuffer, bottom row first, is passed with a negative stride), without copying the picture
// first. Each row gets the filter that leaves the smallest sum of residuals (as libpng picks by
// default); the filtered rows are deflated in bands on several threads, each band primed with
// the 32 KB before it, and joined into one zlib stream, so the file is as small as a one-thread
// encode at the same level while taking a fraction of its time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

struct PngRows {
  const uint8_t* top = nullptr;  // the picture's top row, RGBA8
  std::ptrdiff_t stride = 0;     // bytes from one row to the one below it
  int width = 0;
  int height = 0;
};

// Without alpha the A channel is dropped. Empty on failure (no rows, too large).
std::vector<uint8_t> encodePngRows(const PngRows& rows, bool withAlpha);

}  // namespace kv
