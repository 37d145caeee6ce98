/*
 * Owns a texture and a framebuffer that draws into it, and reads the result back as pixels, an
 * Image or a PNG file. Drawing goes between begin and end, which push and pop the framebuffer on a
 * Renderer; m_activeRenderer is set only in that span. Reading works inside or outside it: within
 * the span the renderer is flushed first, and the framebuffer binding found on entry is put back
 * afterwards.
 */
#include "engine/render/RenderTarget.h"

#include <GLES2/gl2.h>

#include "engine/base/Log.h"
#include "engine/render/PngEncoder.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

namespace kv {

RefPtr<RenderTarget> RenderTarget::create(int width, int height) {
  RefPtr<RenderTarget> target(new RenderTarget());
  if (!target->init(width, height)) return nullptr;
  return target;
}

RenderTarget::~RenderTarget() {
  // Ends an open span first, so the renderer does not keep a target whose framebuffer is about to
  // be deleted.
  if (m_activeRenderer) end();
  if (m_framebuffer) glDeleteFramebuffers(1, &m_framebuffer);
  if (m_texture) glDeleteTextures(1, &m_texture);
}

bool RenderTarget::init(int width, int height) {
  GLint maxTexture = 0, maxRenderbuffer = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
  // The smaller limit applies to both sides: with limits of 4096 and 2048, a 3000-pixel side is
  // refused.
  const int maxSide = maxTexture < maxRenderbuffer ? maxTexture : maxRenderbuffer;
  if (width <= 0 || height <= 0 || width > maxSide || height > maxSide) {
    log("RenderTarget: cannot make %dx%d (GL limit %d)", width, height, maxSide);
    return false;
  }
  m_width = width;
  m_height = height;
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glGenTextures(1, &m_texture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, m_texture);
  setClampedSampling();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &m_framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    glViewport(0, 0, width, height);
    // glTexImage2D with a null pointer leaves the texels undefined, so a new target is cleared to
    // transparent.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
  // Nothing is deleted here: create drops the target, and its destructor frees both names.
  if (!complete) {
    log("RenderTarget: %dx%d framebuffer is incomplete", width, height);
    return false;
  }
  return true;
}

// The renderer is kept as a plain pointer until end, so it must outlive the span. A second begin
// is refused, since there is room to remember only one renderer.
bool RenderTarget::begin(Renderer& renderer) {
  if (m_activeRenderer) {
    log("RenderTarget: begin while already begun");
    return false;
  }
  renderer.pushTarget(m_framebuffer, m_width, m_height);
  m_activeRenderer = &renderer;
  return true;
}

bool RenderTarget::begin(Renderer& renderer, Color4F clear) {
  if (!begin(renderer)) return false;
  // Cleared only after the push, because glClear acts on the framebuffer bound at that moment.
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClear(GL_COLOR_BUFFER_BIT);
  return true;
}

void RenderTarget::end() {
  if (!m_activeRenderer) return;
  m_activeRenderer->popTarget();
  m_activeRenderer = nullptr;
}

std::vector<uint8_t> RenderTarget::readStored() {
  // Draws the renderer still holds back must reach the framebuffer before it is read.
  if (m_activeRenderer) m_activeRenderer->flush();
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  std::vector<uint8_t> pixels = Renderer::readFramebuffer(m_width, m_height);
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
  return pixels;
}

Image RenderTarget::readImage() {
  std::vector<uint8_t> pixels = readStored();
  unpremultiplyAlpha(pixels.data(), pixels.size() / 4);
  Image image;
  image.initWithRGBA(pixels.data(), m_width, m_height);
  return image;
}

bool RenderTarget::saveToFile(const std::string& path, bool withAlpha) {
  // Read back as GL stores it (bottom row first) and encoded from there: no upright copy.
  if (m_activeRenderer) m_activeRenderer->flush();
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  std::vector<uint8_t> pixels(size_t(m_width) * m_height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
  // Without alpha the colours stay premultiplied, which looks like the picture over black:
  // half-transparent red stored as (128, 0, 0, 128) is written as (128, 0, 0).
  if (withAlpha) unpremultiplyAlpha(pixels.data(), pixels.size() / 4);
  const std::ptrdiff_t stride = std::ptrdiff_t(m_width) * 4;
  // The top row is last in memory, so the encoder starts there and steps backwards. For 4x3 pixels
  // the stride is 16 and the rows are read from bytes 32, 16 and 0.
  const PngRows rows{pixels.data() + (m_height - 1) * stride, -stride, m_width, m_height};
  return Image::writePng(path, encodePngRows(rows, withAlpha));
}

}  // namespace kv
