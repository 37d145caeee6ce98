// RenderTarget: an off-screen RGBA8 framebuffer to draw a node tree into (picture saving).
// Between begin() and end() the renderer draws into it with world (0, 0)..(width, height)
// mapped to its pixels; it reads back upright and saves PNG with or without alpha.
// Made for one capture: it is not rebuilt after a GL context loss.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Ref.h"
#include "engine/render/Image.h"

namespace kv {

class Renderer;

class RenderTarget : public Ref {
 public:
  // Starts fully transparent. Null and a log line beyond the GL limits or without a context.
  static RefPtr<RenderTarget> create(int width, int height);
  ~RenderTarget() override;

  // Draws with the renderer it is given (the director's, in the app). begin(renderer) keeps
  // what the target holds; begin(renderer, clear) clears it first.
  bool begin(Renderer& renderer);
  bool begin(Renderer& renderer, Color4F clear);
  void end();

  int getWidth() const { return m_width; }
  int getHeight() const { return m_height; }
  unsigned getFramebuffer() const { return m_framebuffer; }
  unsigned getTextureName() const { return m_texture; }

  // Straight RGBA, rows top-first (upright).
  Image readImage();
  // With alpha the stored (premultiplied) colours are un-premultiplied; without it the alpha
  // channel is dropped, so transparent areas come out black and half-covered ones darkened,
  // as over a black background.
  bool saveToFile(const std::string& path, bool withAlpha);

 private:
  RenderTarget() = default;
  bool init(int width, int height);
  std::vector<uint8_t> readStored();

  int m_width = 0;
  int m_height = 0;
  unsigned m_framebuffer = 0;
  unsigned m_texture = 0;
  Renderer* m_activeRenderer = nullptr;  // between begin and end
};

}  // namespace kv
