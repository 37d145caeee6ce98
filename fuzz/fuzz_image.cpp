// PNG and JPEG decoding from memory: any bytes give a picture within the size limits or a refusal.
#include <cstdint>
#include <cstdlib>

#include "engine/render/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::Image image;
  if (image.initWithData(data, size)) {
    const int64_t pixels = int64_t(image.getWidth()) * image.getHeight();
    if (image.getWidth() < 1 || image.getHeight() < 1 || pixels > kv::Image::kMaxPixels) abort();
    // Every pixel of a decoded picture is readable.
    volatile uint8_t last = image.getData()[pixels * 4 - 1];
    (void)last;
  }
  return 0;
}
