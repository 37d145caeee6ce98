// Renderer: draws textured quads and lines with GLES 2.0 into the frame or a render target.
// Consecutive quads with the same texture, program and blend function go out as one draw call;
// flush() sends what is queued (a custom draw step calls it before changing GL state itself).
// Colours are premultiplied, vertices arrive in world coordinates (design points, y up).
// With fill saving on (the default) quads are held until the next flush, so that a quad wholly
// hidden under opaque ones drawn after it is left out and a flat colour under everything
// becomes the clear; what reaches the screen stays exactly the same.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Image.h"
#include "engine/render/OccluderSet.h"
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
  // The same for a quad known to add nothing outside the part within `partCorners` (world
  // points, tl, bl, tr, br; a sprite's texels around its visible ones): with fill saving it is
  // drawn only inside the pixel box of that part, a scissor box, so every pixel it draws comes
  // out exactly as before.
  void drawQuadPart(const QuadVertex v[4], Texture2D* texture, GLProgram* program, BlendFunc blend,
                    const Vec2 partCorners[4]);
  // Segments between world points, widthPx pixels wide whatever the scale; squared ends, so
  // the corners of a closed outline are filled. The colour is straight (not premultiplied).
  void drawLines(const Vec2* worldPoints, int count, bool closed, float widthPx, Color4F color);
  void flush();
  // Sets a uniform of `program` in order with the queued quads: those queued before draw with
  // the old value, those after with this one. Unlike flush() followed by
  // GLProgram::setUniformFloat, it keeps the frame's quads together, so hidden ones are still
  // found.
  void setUniformFloat(GLProgram* program, int location, float value);

  // Fill saving: quads wholly hidden under opaque quads drawn after them (in the same target,
  // between two flushes) are not drawn, a frame whose lowest visible quad is one opaque colour
  // over the whole frame is cleared with that colour instead, and sprites draw only the part of
  // their texture that is not wholly transparent. Off: every quad is drawn as it comes.
  void setFillSaving(bool on);
  bool isFillSaving() const { return m_fillSaving; }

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
  // Of those, the clear's: the whole target (a tile-based GPU clears without filling pixels).
  double getPixelsCleared() const { return m_pixelsCleared; }
  // Quads left out since beginFrame: hidden, outside the target or the clip, or made the clear.
  int getSkippedQuadCount() const { return m_skippedQuads; }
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
    bool operator==(const ClipBox&) const = default;
  };
  // A quad held for the next flush, or a uniform value set in order with the quads.
  struct HeldDraw {
    QuadVertex v[4];
    RefPtr<Texture2D> texture;
    RefPtr<GLProgram> program;
    BlendFunc blend;
    ClipBox clip;
    bool isUniform = false;
    int uniformLocation = -1;
    float uniformValue = 0;
    bool skipped = false;
  };
  void createBuffers();
  void applyTarget();
  void applyClip(const ClipBox& clip);
  // Today's path of a quad: batched with the quads before it when texture, program, blend and
  // clip agree, else the batch is sent first.
  void sendQuad(const QuadVertex v[4], Texture2D* texture, GLProgram* program, BlendFunc blend,
                const ClipBox& clip);
  void sendBatch();
  // The held quads: hidden ones marked, the clear taken from the lowest when it can be, the
  // rest sent in order.
  void sendHeld();
  void markHidden();
  void takeClearFromLowest();
  void clearPending();
  // Every pixel the quad may touch (a pixel whose centre lies on or near it), cut to the target
  // and the clip; and the pixels an opaque quad surely covers (centres well inside it), empty
  // when the quad does not hide what lies below.
  PixelBox touchedPixels(const HeldDraw& d) const;
  PixelBox touchedPixels(const Vec2 worldCorners[4], const ClipBox& clip) const;
  PixelBox coveredPixels(const HeldDraw& d) const;
  // Whether what the quad writes does not depend on what lies below (where it is opaque).
  bool replacesBelow(const HeldDraw& d) const;
  // Whether the quad writes one opaque colour everywhere it draws, and which.
  bool flatColor(const HeldDraw& d, Color4B* color) const;
  Vec2 toTargetPixels(Vec2 world) const;
  // The upright box of the corners in target pixels.
  Rect targetPixelBounds(const Vec2 worldCorners[4]) const;
  PixelBox cutToTargetAndClip(PixelBox box, const ClipBox& clip) const;
  static ClipBox clipOf(const PixelBox& box);
  // The quad's area in target pixels, cut to the target and the clip box.
  double visiblePixels(const QuadVertex v[4], const ClipBox& clip) const;

  unsigned m_vertexBuffer = 0;
  unsigned m_indexBuffer = 0;
  std::vector<QuadVertex> m_vertices;
  double m_pixelsFilled = 0;
  double m_pixelsCleared = 0;
  RefPtr<Texture2D> m_batchTexture;
  RefPtr<GLProgram> m_batchProgram;
  BlendFunc m_batchBlend = BlendFunc::PREMULTIPLIED;
  Target m_target;
  std::vector<Target> m_targetStack;
  ClipBox m_clip;      // in force for what is drawn next
  ClipBox m_sentClip;  // in force in GL
  std::vector<ClipBox> m_clipStack;
  int m_drawCalls = 0;
  std::shared_ptr<PalettePathChoice> m_paletteChoice = std::make_shared<PalettePathChoice>();
  int m_skippedQuads = 0;
  bool m_fillSaving = true;
  std::vector<HeldDraw> m_held;
  OccluderSet m_occluders;             // of the held quads, from the top down
  std::vector<PixelBox> m_drawnBoxes;  // of the held quads drawn, from the bottom up
  bool m_clearPending = false;
  Color4F m_clearColor;
};

}  // namespace kv
