// Texture2D: one GLES 2.0 texture, stored premultiplied, sampled linearly, clamped at the edges.
// It remembers its source (a file path, or a copy of the pixels it was made from) so that it
// can be rebuilt after the GL context was lost. Sizes above GL_MAX_TEXTURE_SIZE are refused.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/render/Image.h"

namespace kv {

enum class TextureFilter { Linear, Nearest };

// Filtering and clamped edges for the texture bound to GL_TEXTURE_2D: how every texture of the
// engine and its hosts is sampled (linear; nearest for lookup tables such as palette indices),
// and what GLES 2 needs to sample any width without mipmaps.
void setClampedSampling(TextureFilter filter = TextureFilter::Linear);

class Texture2D : public Ref {
 public:
  static RefPtr<Texture2D> createWithImage(const Image& image);
  // Straight (not premultiplied) RGBA8, rows top-first.
  static RefPtr<Texture2D> createWithRGBA(const uint8_t* straightRGBA, int width, int height);
  // Made from a file: rebuilt from that file after a context loss, no pixel copy kept. A picture
  // of more than maxPixels is decoded smaller to fit (Image::initWithFile), also on a rebuild.
  static RefPtr<Texture2D> createWithFile(const std::string& fullPath,
                                          int64_t maxPixels = Image::kMaxPixels);
  // Storage only, for pixels its owner draws (a framebuffer attachment, or uploadDrawn): no copy
  // is kept, so after a context loss it comes back undefined and its reload listener draws it
  // again.
  static RefPtr<Texture2D> createForDrawing(int width, int height);
  ~Texture2D() override;

  // Replaces every pixel; the size stays. Draws already queued in the renderer see the new
  // pixels, so call it outside a frame's visit or flush the renderer first.
  void updateRGBA(const uint8_t* straightRGBA);
  // For a texture made for drawing: replaces every pixel with premultiplied RGBA its owner made
  // on the CPU. No copy is kept; after a context loss the reload listener sends them again.
  void uploadDrawn(const uint8_t* premultipliedRGBA);
  int getPixelsWide() const { return m_width; }
  int getPixelsHigh() const { return m_height; }
  Size getContentSize() const { return Size(float(m_width), float(m_height)); }
  unsigned getName() const { return m_name; }
  // The file it was loaded from; empty for a texture made from pixels.
  const std::string& getPath() const { return m_path; }

  // What the renderer may leave out, measured from the pixels at each upload (pixel units,
  // origin top-left): the largest band of whole rows or whole columns in which every pixel is
  // opaque (a quad of it with full opacity hides what lies below there), the smallest box
  // holding every pixel that is not wholly transparent (empty when all are), and whether all
  // pixels are one opaque colour. A texture drawn on the GPU reports no opaque band and itself
  // wholly visible, since its pixels are never seen on the CPU.
  const Rect& getOpaqueBounds() const { return m_opaqueBounds; }
  bool isOpaque() const { return m_opaqueBounds == Rect(0, 0, float(m_width), float(m_height)); }
  const Rect& getVisibleBounds() const { return m_visibleBounds; }
  // The colour of a texture whose pixels are all the same and opaque.
  bool isFlatColor(Color4B* color) const;

  // Makes the GL texture again from the source (the old GL name died with its context).
  bool reload();
  // Called after each successful reload: a texture whose pixels are drawn on the GPU (its copy
  // is not kept up to date) draws them again. Empty to stop.
  void setReloadListener(std::function<void()> listener) { m_reloadListener = std::move(listener); }

 private:
  Texture2D() = default;
  bool upload(const Image& image);
  // A first upload: checks the size against the GL limit and registers the texture.
  bool uploadNew(const uint8_t* premultiplied, int width, int height);
  bool uploadPremultiplied(const uint8_t* premultiplied);
  void replacePixels(const uint8_t* premultiplied);
  bool rebuild();
  void measureAlpha(const uint8_t* premultiplied);

  unsigned m_name = 0;
  int m_width = 0;
  int m_height = 0;
  std::string m_path;
  int64_t m_maxPixels = Image::kMaxPixels;   // of the file's decode
  std::vector<uint8_t> m_premultipliedCopy;  // source of pixel-made textures for reload
  std::function<void()> m_reloadListener;
  bool m_drawnByOwner = false;
  Rect m_opaqueBounds;
  Rect m_visibleBounds;
  bool m_flat = false;
  Color4B m_flatColor;
};

// In place, rounding: c * a / 255.
void premultiplyAlpha(uint8_t* rgba, size_t pixelCount);
// In place; fully transparent pixels stay (0, 0, 0, 0).
void unpremultiplyAlpha(uint8_t* rgba, size_t pixelCount);

}  // namespace kv
