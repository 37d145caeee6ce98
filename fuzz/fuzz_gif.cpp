// GIF decoding as a sticker shows it: the file is opened, its first frame converted and put
// into the sprite's texture. Any bytes give a picture or a refusal with a log line.
#include <cstdint>

#include "core/canvas/GIFSprite.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!kvfuzz::headlessDirector()) return 0;
  const std::string path = kvfuzz::writeInput("input.gif", data, size);
  kv::RefPtr<GIFSprite> sprite = GIFSprite::create();
  sprite->loadImage(path, 100, true, true);
  return 0;
}
