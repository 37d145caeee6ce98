// Renderer: draws textured quads and lines with GLES 2.0 into the frame or a render target.
// Consecutive quads with the same texture, program and blend function go out as one draw call;
// flush() sends what is queued (a custom draw step calls it before changing uniforms).
// Colours are premultiplied, vertices arrive in world coordinates (design points, y up).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Image.h"
#include "engine/render/PalettePathChoice.h"
#include "engine/render/Texture2D.h"

namespace kv {

struct BlendFunc {
  unsigned src;
  unsigned dst;
  static const BlendFunc PREMULTIPLIED;  // ONE, ONE_MINUS_SRC_ALPHA: the default
  static const BlendFunc DISABLE;        // ONE, ZERO: blending off
  constexpr bool operator==(const BlendFunc&) const = default;
};
inline constexpr BlendFunc BlendFunc::PREMULTIPLIED{1 /* GL_ONE */,
                                                    0x0303 /* ONE_MINUS_SRC_ALPHA */};
inline constexpr BlendFunc BlendFunc::DISABLE{1 /* GL_ONE */, 0 /* GL_ZERO */};

struct QuadVertex {
  float x, y;
  Color4B color;  // premultiplied
  float u, v;
};
static_assert(sizeof(QuadVertex) == 20, "vertex layout is sent to GL as is");

class Renderer {
 public:
  // Quads per draw call; far below the 16384 that 16-bit indices allow.
  static constexpr int kMaxQuadsPerBatch = 4096;

  // Needs a current GL context. Programs and textures not valid in it (made in a context that
  // is gone) are rebuilt.
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws into the currently bound framebuffer (the view's frame), world (0, 0)..visibleDesign
  // mapped to its fbWidth x fbHeight pixels, after clearing it.
  void beginFrame(int fbWidth, int fbHeight, Size visibleDesign, Color4F clear);
  void endFrame();

  // v: top-left, bottom-left, top-right, bottom-right (a triangle strip). A null program means
  // the default textured one (or the colour one when there is no texture).
  void drawQuad(const QuadVertex v[4], Texture2D* texture, GLProgram* program, BlendFunc blend);
  // Segments between world points, widthPx pixels wide whatever the scale; squared ends, so
  // the corners of a closed outline are filled. The colour is straight (not premultiplied).
  void drawLines(const Vec2* worldPoints, int count, bool closed, float widthPx, Color4F color);
  void flush();

  // The current target (frame or render target), straight RGBA, upright. Flushes first.
  Image readPixels();
  // The bound framebuffer's pixels as stored (premultiplied), rows top-first, read in the
  // implementation's preferred order and converted to RGBA.
  static std::vector<uint8_t> readFramebuffer(int width, int height);

  // After the GL context was lost and made again: rebuilds buffers, programs and textures.
  void reloadGLObjects();

  // Render targets: draw into `framebuffer` with world (0, 0)..(width, height) mapped to its
  // pixels; popTarget returns to what was drawn into before.
  void pushTarget(unsigned framebuffer, int width, int height);
  void popTarget();

  // Clipping: what is drawn until popClip stays inside the pixel box of these world corners
  // (axis-aligned; a turned rectangle clips to its bounding box), within the clip in force
  // before. The renderer keeps the clip state itself, so no GL state is read back.
  void pushClip(const Vec2 worldCorners[4]);
  void popClip();

  // Draw calls issued since beginFrame (batching checks, statistics).
  int getDrawCallCount() const { return m_drawCalls; }
  // Pixels filled since beginFrame: the clear (the whole target) plus every quad's and line's
  // area inside the target and the clip in force. A screen filled once is its pixel count.
  double getPixelsFilled() const { return m_pixelsFilled; }
  const AffineTransform& getProjection() const { return m_target.projection; }
  // Which way this context's palette textures draw, measured by their first draws and shared by
  // all of them (a texture may outlive the renderer: it keeps the choice alive).
  const std::shared_ptr<PalettePathChoice>& getPalettePathChoice() const { return m_paletteChoice; }

 private:
  struct Target {
    int framebuffer = 0;
    int width = 0;
    int height = 0;
    AffineTransform projection;  // world -> clip
    float pixelsPerUnit = 1;
  };
  struct ClipBox {
    bool enabled = false;
    int x = 0, y = 0, width = 0, height = 0;  // target pixels, origin bottom-left
  };
  void createBuffers();
  void applyTarget();
  void applyClip() const;
  void appendQuad(const QuadVertex v[4]);
  // The quad's area in target pixels, cut to the target and the clip box.
  double visiblePixels(const QuadVertex v[4]) const;

  unsigned m_vertexBuffer = 0;
  unsigned m_indexBuffer = 0;
  std::vector<QuadVertex> m_vertices;
  double m_pixelsFilled = 0;
  RefPtr<Texture2D> m_batchTexture;
  RefPtr<GLProgram> m_batchProgram;
  BlendFunc m_batchBlend = BlendFunc::PREMULTIPLIED;
  Target m_target;
  std::vector<Target> m_targetStack;
  ClipBox m_clip;
  std::vector<ClipBox> m_clipStack;
  int m_drawCalls = 0;
  std::shared_ptr<PalettePathChoice> m_paletteChoice = std::make_shared<PalettePathChoice>();
};

}  // namespace kv
