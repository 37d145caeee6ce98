// PngEncoder: writes 8-bit RGB or RGBA PNG bytes straight from RGBA8 rows in memory (a read-back
// framebuffer, bottom row first, is passed with a negative stride), without copying the picture
// first.
//
// Each row gets the filter whose residual bytes have the least entropy. The rows are encoded in
// segments of a fixed number of rows, each deflated on its own with zlib's run-length strategy
// and ended on a byte boundary, then joined into the one zlib stream the format holds. Segments
// are encoded on as many threads as the process may run on; the bytes written do not depend on
// how many that is. (Why: docs/saving.md.)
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
