// The intro animation file: any text gives a valid timeline within its limits or an invalid
// asset; a valid one makes an object that plays.
#include <cstdint>
#include <string>

#include "engine/anim/AnimatedObject.h"
#include "engine/anim/AnimationAsset.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!kvfuzz::headlessDirector()) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  kv::RefPtr<kv::AnimationAsset> asset = kv::AnimationAsset::createWithText(
      text, (kvfuzz::scratch() / "intro.anim").string(), nullptr);
  if (asset && asset->isValid()) {
    kv::RefPtr<kv::AnimatedObject> object = asset->createObject();
    (void)object;
  }
  return 0;
}
