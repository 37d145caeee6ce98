#include "engine/ui/WidgetTexture.h"

#include <vector>

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"

namespace kv {

namespace {
constexpr int kCheckerCell = 8;  // pixels per checker square
}  // namespace

RefPtr<Texture2D> WidgetTexture::load(const std::string& name, const std::string& who) {
  if (name.empty()) return nullptr;
  if (RefPtr<Texture2D> texture = TextureCache::getInstance()->addImage(name)) return texture;
  log("%s: missing texture %s, showing a placeholder", who.c_str(), name.c_str());
  return placeholder();
}

// Made afresh each time rather than kept: a kept texture would outlive its GL context.
RefPtr<Texture2D> WidgetTexture::placeholder() {
  std::vector<uint8_t> px(size_t(kPlaceholderSize) * kPlaceholderSize * 4);
  for (int y = 0; y < kPlaceholderSize; ++y) {
    for (int x = 0; x < kPlaceholderSize; ++x) {
      const bool dark = ((x / kCheckerCell) + (y / kCheckerCell)) % 2 == 0;
      uint8_t* p = &px[(size_t(y) * kPlaceholderSize + x) * 4];
      p[0] = dark ? 200 : 255;
      p[1] = dark ? 0 : 255;
      p[2] = dark ? 200 : 255;
      p[3] = 255;
    }
  }
  return Texture2D::createWithRGBA(px.data(), kPlaceholderSize, kPlaceholderSize);
}

}  // namespace kv
