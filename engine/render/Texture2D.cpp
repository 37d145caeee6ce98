/*
 * Turns straight-alpha RGBA pixels into premultiplied GLES 2 textures and rebuilds them after the
 * GL context is lost. New textures pass through uploadNew, which checks the size, to
 * uploadPremultiplied, which makes the GL object; later changes go through replacePixels into that
 * same object. The upload also measures which part of the pixels is opaque, visible or one flat
 * colour. What a reload starts from depends on the origin: a kept premultiplied copy first, then
 * empty storage for owner-drawn textures, then the file.
 */
#include "engine/render/Texture2D.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/base/Log.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"

namespace kv {

// Acts on whatever texture is bound to GL_TEXTURE_2D, so the caller binds first.
void setClampedSampling(TextureFilter filter) {
  // Any width: GLES 2 samples non-power-of-two textures when they clamp and have no mipmaps.
  const GLint f = filter == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
  // GL's default minifying filter expects mipmaps; without this line a texture that has none would
  // be incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void premultiplyAlpha(uint8_t* rgba, size_t pixelCount) {
  for (size_t i = 0; i < pixelCount; ++i, rgba += 4) {
    unsigned a = rgba[3];
    if (a == 255) continue;
    // Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    // The result never exceeds alpha.
    rgba[0] = uint8_t((rgba[0] * a + 127) / 255);
    rgba[1] = uint8_t((rgba[1] * a + 127) / 255);
    rgba[2] = uint8_t((rgba[2] * a + 127) / 255);
  }
}

void unpremultiplyAlpha(uint8_t* rgba, size_t pixelCount) {
  for (size_t i = 0; i < pixelCount; ++i, rgba += 4) {
    unsigned a = rgba[3];
    if (a == 255) continue;
    // Avoids dividing by zero; the colour under zero alpha is already lost, so it becomes black.
    if (a == 0) {
      rgba[0] = rgba[1] = rgba[2] = 0;
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      // Rounded inverse, exact only up to the precision alpha leaves: 100 at alpha 128 gives
      // (25500 + 64) / 128 = 199, though it may have started as 200. A channel larger than its
      // alpha would pass 255, hence the clamp.
      unsigned v = (rgba[c] * 255u + a / 2) / a;
      rgba[c] = uint8_t(v > 255 ? 255 : v);
    }
  }
}

RefPtr<Texture2D> Texture2D::createWithImage(const Image& image) {
  RefPtr<Texture2D> texture(new Texture2D());
  if (!texture->upload(image)) return nullptr;
  // There is no file to decode again, so these pixels are what rebuild() uploads after a context
  // loss. The image itself stays straight.
  texture->m_premultipliedCopy.assign(image.getData(), image.getData() + image.getDataSize());
  premultiplyAlpha(texture->m_premultipliedCopy.data(), texture->m_premultipliedCopy.size() / 4);
  return texture;
}

RefPtr<Texture2D> Texture2D::createWithRGBA(const uint8_t* straightRGBA, int width, int height) {
  Image image;
  if (!image.initWithRGBA(straightRGBA, width, height)) return nullptr;
  return createWithImage(image);
}

RefPtr<Texture2D> Texture2D::createWithFile(const std::string& fullPath, int64_t maxPixels) {
  Image image;
  if (!image.initWithFile(fullPath, maxPixels)) return nullptr;
  RefPtr<Texture2D> texture(new Texture2D());
  // Kept so that rebuild() can decode the same file under the same pixel limit.
  texture->m_path = fullPath;
  texture->m_maxPixels = maxPixels;
  // The decoded image is not needed afterwards: premultiplied in place, without a second copy
  // of a picture that may be megabytes large.
  premultiplyAlpha(image.getData(), image.getDataSize() / 4);
  if (!texture->uploadNew(image.getData(), image.getWidth(), image.getHeight())) return nullptr;
  return texture;
}

RefPtr<Texture2D> Texture2D::createForDrawing(int width, int height) {
  RefPtr<Texture2D> texture(new Texture2D());
  // Must be set before uploadNew, which refuses null pixels for any other texture. Null then
  // reserves storage with undefined contents.
  texture->m_drawnByOwner = true;
  if (!texture->uploadNew(nullptr, width, height)) return nullptr;
  return texture;
}

Texture2D::~Texture2D() {
  // Also runs for textures whose creation failed and which were therefore never registered.
  TextureCache::getInstance()->unregisterTexture(this);
  if (m_name) glDeleteTextures(1, &m_name);
}

bool Texture2D::upload(const Image& image) {
  if (image.isEmpty()) return uploadNew(nullptr, 0, 0);
  std::vector<uint8_t> pixels(image.getData(), image.getData() + image.getDataSize());
  premultiplyAlpha(pixels.data(), pixels.size() / 4);
  return uploadNew(pixels.data(), image.getWidth(), image.getHeight());
}

bool Texture2D::uploadNew(const uint8_t* premultiplied, int width, int height) {
  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  if ((!premultiplied && !m_drawnByOwner) || width <= 0 || height <= 0 || width > maxSide ||
      height > maxSide) {
    log("Texture2D: %dx%d is beyond the GL limit %d", width, height, int(maxSide));
    return false;
  }
  // Set before the upload, because measureAlpha and glTexImage2D take the size from these fields.
  m_width = width;
  m_height = height;
  if (!uploadPremultiplied(premultiplied)) return false;
  // Reached only on success. rebuild() calls uploadPremultiplied directly, so a reload does not
  // register again.
  TextureCache::getInstance()->registerTexture(this);
  return true;
}

namespace {

// The longest run of true flags: first index and length.
std::pair<int, int> longestRun(const std::vector<bool>& flags) {
  // Flags 0 1 1 0 1 give {1, 2}. Of equally long runs the first wins, and no true flag gives
  // length 0.
  int bestStart = 0, bestLength = 0;
  for (int i = 0, n = int(flags.size()); i < n;) {
    if (!flags[size_t(i)]) {
      ++i;
      continue;
    }
    int j = i;
    while (j < n && flags[size_t(j)])
      ++j;
    if (j - i > bestLength) bestStart = i, bestLength = j - i;
    i = j;
  }
  return {bestStart, bestLength};
}

}  // namespace

void Texture2D::measureAlpha(const uint8_t* premultiplied) {
  // Cautious defaults for unknown pixels: nothing counts as opaque, everything as visible.
  m_opaqueBounds = Rect();
  m_visibleBounds = Rect(0, 0, float(m_width), float(m_height));
  m_flat = false;
  if (!premultiplied || m_width <= 0 || m_height <= 0) return;
  std::vector<bool> opaqueRows(size_t(m_height), true), opaqueColumns(size_t(m_width), true);
  int minX = m_width, minY = m_height, maxX = -1, maxY = -1;
  bool flat = true;
  const uint8_t* first = premultiplied;
  for (int y = 0; y < m_height; ++y) {
    const uint8_t* pixel = premultiplied + size_t(y) * m_width * 4;
    int rowFirst = -1, rowLast = -1;
    for (int x = 0; x < m_width; ++x, pixel += 4) {
      const uint8_t alpha = pixel[3];
      // One pixel that is not fully opaque rules out both its whole row and its whole column.
      if (alpha != 255) opaqueRows[size_t(y)] = opaqueColumns[size_t(x)] = false;
      if (flat && std::memcmp(pixel, first, 4) != 0) flat = false;
      if (alpha == 0) continue;
      if (rowFirst < 0) rowFirst = x;
      rowLast = x;
    }
    if (rowFirst < 0) continue;
    minX = std::min(minX, rowFirst);
    maxX = std::max(maxX, rowLast);
    minY = std::min(minY, y);
    maxY = y;
  }
  // Both ends are inclusive, hence the + 1: columns 3 to 5 are 3 wide. maxX still at -1 means no
  // pixel is visible.
  m_visibleBounds =
      maxX < 0 ? Rect()
               : Rect(float(minX), float(minY), float(maxX - minX + 1), float(maxY - minY + 1));
  const auto [row, rows] = longestRun(opaqueRows);
  const auto [column, columns] = longestRun(opaqueColumns);
  // Keeps the larger of a full-width and a full-height band. At 100x50, 30 opaque rows (3000
  // pixels) beat 50 opaque columns (2500); a tie goes to the rows. An opaque area touching no full
  // row or column yields an empty rectangle.
  if (rows > 0 && int64_t(rows) * m_width >= int64_t(columns) * m_height)
    m_opaqueBounds = Rect(0, float(row), float(m_width), float(rows));
  else if (columns > 0)
    m_opaqueBounds = Rect(float(column), 0, float(columns), float(m_height));
  m_flat = flat && first[3] == 255;
  if (m_flat) m_flatColor = {first[0], first[1], first[2], first[3]};
}

// `color` may be null and is left untouched when the texture is not flat.
bool Texture2D::isFlatColor(Color4B* color) const {
  if (m_flat && color) *color = m_flatColor;
  return m_flat;
}

bool Texture2D::uploadPremultiplied(const uint8_t* premultiplied) {
  measureAlpha(premultiplied);
  m_name = 0;
  glGenTextures(1, &m_name);
  if (!m_name) {
    log("Texture2D: no GL texture name (is a context current?)");
    return false;
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, m_name);
  setClampedSampling();
  // Four-byte pixels always fill rows to a multiple of 4, so no padding is skipped. Set each time
  // because this state belongs to the context, not the texture.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               premultiplied);
  GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    log("Texture2D: upload of %dx%d failed (GL 0x%x)", m_width, m_height, error);
    glDeleteTextures(1, &m_name);
    // A zero name makes the update functions and the destructor skip their GL work.
    m_name = 0;
    return false;
  }
  return true;
}

void Texture2D::updateRGBA(const uint8_t* straightRGBA) {
  if (!straightRGBA || !m_name) return;
  // The caller must supply width * height * 4 bytes; no size is passed to check against.
  std::vector<uint8_t> pixels(straightRGBA, straightRGBA + size_t(m_width) * m_height * 4);
  premultiplyAlpha(pixels.data(), pixels.size() / 4);
  replacePixels(pixels.data());
  // Kept even for a file texture: its pixels no longer match the file, and a reload must show
  // what was drawn last.
  m_premultipliedCopy = std::move(pixels);
}

void Texture2D::uploadDrawn(const uint8_t* premultipliedRGBA) {
  // No copy is kept, so after a reload the owner has to supply its pixels again.
  if (premultipliedRGBA && m_name && m_drawnByOwner) replacePixels(premultipliedRGBA);
}

void Texture2D::replacePixels(const uint8_t* premultiplied) {
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, m_name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE,
                  premultiplied);
  // What its owner draws may change from one upload to the next (and the GPU pass draws without
  // a copy to measure): such a texture stays "not opaque, wholly visible".
  if (!m_drawnByOwner) measureAlpha(premultiplied);
}

bool Texture2D::reload() {
  // The old name belonged to the lost context; deleting it could hit a new object.
  m_name = 0;
  const bool rebuilt = rebuild();
  // Called once the new GL name exists, so a listener can draw or upload into it.
  if (rebuilt && m_reloadListener) m_reloadListener();
  return rebuilt;
}

bool Texture2D::rebuild() {
  // Comes before the file, since updateRGBA may have replaced what was decoded from it.
  if (!m_premultipliedCopy.empty()) return uploadPremultiplied(m_premultipliedCopy.data());
  if (m_drawnByOwner) return uploadPremultiplied(nullptr);
  if (!m_path.empty()) {
    Image image;
    if (!image.initWithFile(m_path, m_maxPixels)) return false;
    if (image.getWidth() != m_width || image.getHeight() != m_height) {
      log("Texture2D: %s changed size on reload", m_path.c_str());
    }
    std::vector<uint8_t> pixels(image.getData(), image.getData() + image.getDataSize());
    premultiplyAlpha(pixels.data(), pixels.size() / 4);
    // The new size must be in place before the upload reads it.
    m_width = image.getWidth();
    m_height = image.getHeight();
    return uploadPremultiplied(pixels.data());
  }
  return false;
}

}  // namespace kv
