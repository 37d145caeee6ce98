// PNG and JPEG decoding from memory: any bytes give a picture within the size limits or a refusal.
// A decoded picture of modest size is encoded again (with alpha) and must decode to the same
// pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/render/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::Image image;
  if (image.initWithData(data, size)) {
    const int64_t pixels = int64_t(image.getWidth()) * image.getHeight();
    if (image.getWidth() < 1 || image.getHeight() < 1 || pixels > kv::Image::kMaxPixels) abort();
    // Every pixel of a decoded picture is readable.
    volatile uint8_t last = image.getData()[pixels * 4 - 1];
    (void)last;
    if (pixels <= 256 * 256) {
      const std::vector<uint8_t> png = image.encodePng(true);
      kv::Image back;
      if (!back.initWithData(png.data(), png.size()) || back.getWidth() != image.getWidth() ||
          back.getHeight() != image.getHeight() ||
          std::memcmp(back.getData(), image.getData(), size_t(pixels) * 4) != 0)
        abort();
    }
  }
  return 0;
}
