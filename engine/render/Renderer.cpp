#include "engine/render/Renderer.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"

namespace kv {

namespace {

// A scissor box of its own ends the batch, which costs a draw call: worth it only when it
// spares at least this share of the quad's box and this many pixels (small stickers stay in
// one batch).
bool sparesEnough(const PixelBox& kept, const PixelBox& whole, double share) {
  constexpr double kMinPixelsSpared = 8192;
  const double spared = whole.area() - kept.area();
  return spared >= share * whole.area() && spared >= kMinPixelsSpared;
}

// World (0, 0)..(width, height) -> clip (-1, -1)..(1, 1).
AffineTransform orthographic(float width, float height) {
  // For a width of 960, x = 480 gives 480 * 2 / 960 - 1 = 0, the middle of clip space.
  return {2.0f / width, 0, 0, 2.0f / height, -1.0f, -1.0f};
}

// Multiplies by alpha, then clamps to 0..1 and rounds: red 1 at alpha 0.5 gives 127.5 + 0.5 = 128,
// the same byte as the alpha.
Color4B premultipliedColor(Color4F c) {
  auto channel = [](float v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return uint8_t(v * 255.0f + 0.5f);
  };
  return {channel(c.r * c.a), channel(c.g * c.a), channel(c.b * c.a), channel(c.a)};
}

}  // namespace

Renderer::Renderer() {
  createBuffers();
  m_vertices.reserve(size_t(kMaxQuadsPerBatch) * 4);
  GLProgram::reloadAll(/*onlyStale=*/true);
  TextureCache::getInstance()->reloadAll(/*onlyStale=*/true);
}

Renderer::~Renderer() {
  if (m_vertexBuffer) glDeleteBuffers(1, &m_vertexBuffer);
  if (m_indexBuffer) glDeleteBuffers(1, &m_indexBuffer);
}

// Overwrites both names without deleting them, so call it only when they hold no live buffer: in
// the constructor, or once reloadGLObjects has zeroed them.
void Renderer::createBuffers() {
  glGenBuffers(1, &m_vertexBuffer);
  glGenBuffers(1, &m_indexBuffer);
  // The index pattern of every batch is the same: two triangles per strip of four.
  std::vector<GLushort> indices(size_t(kMaxQuadsPerBatch) * 6);
  for (int q = 0; q < kMaxQuadsPerBatch; ++q) {
    // Quad 1 has base 4 and gets 4, 5, 6, 5, 7, 6. The last vertex is 4096 * 4 - 1 = 16383, which
    // fits 16 bits.
    GLushort base = GLushort(q * 4);
    GLushort* out = &indices[size_t(q) * 6];
    out[0] = base;
    out[1] = GLushort(base + 1);
    out[2] = GLushort(base + 2);
    out[3] = GLushort(base + 1);
    out[4] = GLushort(base + 3);
    out[5] = GLushort(base + 2);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLushort)),
               indices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kMaxQuadsPerBatch * 4 * sizeof(QuadVertex)), nullptr,
               GL_STREAM_DRAW);
}

void Renderer::beginFrame(int fbWidth, int fbHeight, Size visibleDesign, Color4F clear) {
  m_vertices.clear();
  m_held.clear();
  m_batchTexture.reset();
  m_batchProgram.reset();
  m_targetStack.clear();
  m_clip = {};
  m_sentClip = {};
  m_clipStack.clear();
  m_drawCalls = 0;
  m_skippedQuads = 0;
  m_pixelsCleared = m_pixelsFilled = double(fbWidth) * double(fbHeight);  // the clear
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  float width = visibleDesign.width > 0 ? visibleDesign.width : float(fbWidth);
  float height = visibleDesign.height > 0 ? visibleDesign.height : float(fbHeight);
  m_target = {bound, fbWidth, fbHeight, orthographic(width, height), float(fbWidth) / width};
  applyTarget();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  m_clearColor = clear;
  m_clearPending = true;
  // Held quads may bring the colour of the clear; without fill saving it is cleared now.
  if (!m_fillSaving) clearPending();
}

void Renderer::clearPending() {
  if (!m_clearPending) return;
  m_clearPending = false;
  glDisable(GL_SCISSOR_TEST);
  glClearColor(m_clearColor.r, m_clearColor.g, m_clearColor.b, m_clearColor.a);
  glClear(GL_COLOR_BUFFER_BIT);
  if (m_sentClip.enabled) glEnable(GL_SCISSOR_TEST);
}

// Sends the last batch, which the next beginFrame would otherwise discard.
void Renderer::endFrame() {
  flush();
}

void Renderer::setFillSaving(bool on) {
  if (on == m_fillSaving) return;
  flush();
  m_fillSaving = on;
}

void Renderer::applyTarget() {
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_target.framebuffer));
  glViewport(0, 0, m_target.width, m_target.height);
}

void Renderer::pushTarget(unsigned framebuffer, int width, int height) {
  // Queued quads belong to the old target and its projection, so they go out before either
  // changes.
  flush();
  m_targetStack.push_back(m_target);
  m_target = {int(framebuffer), width, height, orthographic(float(width), float(height)), 1.0f};
  applyTarget();
}

void Renderer::popTarget() {
  flush();
  if (m_targetStack.empty()) {
    log("Renderer: popTarget without pushTarget");
    return;
  }
  m_target = m_targetStack.back();
  m_targetStack.pop_back();
  applyTarget();
}

void Renderer::pushClip(const Vec2 worldCorners[4]) {
  m_clipStack.push_back(m_clip);
  const Rect box = targetPixelBounds(worldCorners);
  int x0 = int(std::lround(box.minX())), y0 = int(std::lround(box.minY()));
  int x1 = int(std::lround(box.maxX())), y1 = int(std::lround(box.maxY()));
  const ClipBox& outer = m_clipStack.back();
  if (outer.enabled) {
    x0 = std::max(x0, outer.x);
    y0 = std::max(y0, outer.y);
    x1 = std::min(x1, outer.x + outer.width);
    y1 = std::min(y1, outer.y + outer.height);
  }
  m_clip = {true, x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  // Held quads keep the clip they were drawn under; GL learns it when they are sent.
  if (!m_fillSaving) applyClip(m_clip);
}

void Renderer::popClip() {
  if (m_clipStack.empty()) {
    log("Renderer: popClip without pushClip");
    return;
  }
  m_clip = m_clipStack.back();
  m_clipStack.pop_back();
  if (!m_fillSaving) applyClip(m_clip);
}

void Renderer::applyClip(const ClipBox& clip) {
  if (clip == m_sentClip) return;
  sendBatch();  // the batch was queued under the clip in force so far
  m_sentClip = clip;
  if (clip.enabled) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(clip.x, clip.y, clip.width, clip.height);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

void Renderer::drawQuad(const QuadVertex v[4], Texture2D* texture, GLProgram* program,
                        BlendFunc blend) {
  if (!program) program = texture ? GLProgram::defaultTextured() : GLProgram::defaultColor();
  if (!program) return;
  if (!m_fillSaving) {
    sendQuad(v, texture, program, blend, m_clip);
    return;
  }
  HeldDraw& d = m_held.emplace_back();
  std::copy(v, v + 4, d.v);
  d.texture = texture;
  d.program = program;
  d.blend = blend;
  d.clip = m_clip;
}

void Renderer::drawQuadPart(const QuadVertex v[4], Texture2D* texture, GLProgram* program,
                            BlendFunc blend, const Vec2 partCorners[4]) {
  const size_t held = m_held.size();
  drawQuad(v, texture, program, blend);
  if (!m_fillSaving || m_held.size() == held) return;
  HeldDraw& d = m_held.back();
  const PixelBox part = touchedPixels(partCorners, d.clip);
  if (!part.isEmpty() && !sparesEnough(part, touchedPixels(d), 0.25)) return;
  d.clip = clipOf(part);
  d.skipped = part.isEmpty();
}

void Renderer::setUniformFloat(GLProgram* program, int location, float value) {
  if (!program || location < 0) return;
  if (!m_fillSaving) {
    sendBatch();
    program->setUniformFloat(location, value);
    return;
  }
  HeldDraw& d = m_held.emplace_back();
  d.program = program;
  d.isUniform = true;
  d.uniformLocation = location;
  d.uniformValue = value;
}

void Renderer::sendQuad(const QuadVertex v[4], Texture2D* texture, GLProgram* program,
                        BlendFunc blend, const ClipBox& clip) {
  if (texture != m_batchTexture.get() || program != m_batchProgram.get() ||
      !(blend == m_batchBlend)) {
    sendBatch();
    m_batchTexture = texture;
    m_batchProgram = program;
    m_batchBlend = blend;
  }
  applyClip(clip);
  m_pixelsFilled += visiblePixels(v, clip);
  if (m_vertices.size() >= size_t(kMaxQuadsPerBatch) * 4) sendBatch();
  m_vertices.insert(m_vertices.end(), v, v + 4);
}

namespace {

// A convex polygon of at most a quad cut by four edges: never more than eight corners.
struct Polygon {
  std::array<Vec2, 12> at;
  size_t count = 0;
  void add(Vec2 p) { at[count++] = p; }
};

// Sutherland-Hodgman: the part of a convex polygon on the side where keep() holds.
template <class Keep, class Cross>
Polygon cutPolygon(const Polygon& in, Keep keep, Cross cross) {
  Polygon out;
  for (size_t i = 0; i < in.count; ++i) {
    const Vec2 a = in.at[i], b = in.at[(i + 1) % in.count];
    if (keep(a)) out.add(a);
    if (keep(a) != keep(b)) out.add(cross(a, b));
  }
  return out;
}

}  // namespace

Rect Renderer::targetPixelBounds(const Vec2 worldCorners[4]) const {
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (int i = 0; i < 4; ++i) {
    const Vec2 p = toTargetPixels(worldCorners[i]);
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

Vec2 Renderer::toTargetPixels(Vec2 world) const {
  const Vec2 c = m_target.projection.apply(world);
  return Vec2((c.x + 1) * 0.5f * float(m_target.width), (c.y + 1) * 0.5f * float(m_target.height));
}

double Renderer::visiblePixels(const QuadVertex v[4], const ClipBox& clip) const {
  // Strip order (tl, bl, tr, br) to a polygon, in target pixels.
  Polygon poly;
  for (int i : {0, 1, 3, 2})
    poly.add(toTargetPixels(Vec2(v[i].x, v[i].y)));
  float x0 = 0, y0 = 0, x1 = float(m_target.width), y1 = float(m_target.height);
  if (clip.enabled) {
    x0 = std::max(x0, float(clip.x));
    y0 = std::max(y0, float(clip.y));
    x1 = std::min(x1, float(clip.x + clip.width));
    y1 = std::min(y1, float(clip.y + clip.height));
  }
  auto atX = [](float x) {
    return [x](Vec2 a, Vec2 b) { return Vec2(x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)); };
  };
  auto atY = [](float y) {
    return [y](Vec2 a, Vec2 b) { return Vec2(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y); };
  };
  poly = cutPolygon(
      poly, [x0](Vec2 p) { return p.x >= x0; }, atX(x0));
  poly = cutPolygon(
      poly, [x1](Vec2 p) { return p.x <= x1; }, atX(x1));
  poly = cutPolygon(
      poly, [y0](Vec2 p) { return p.y >= y0; }, atY(y0));
  poly = cutPolygon(
      poly, [y1](Vec2 p) { return p.y <= y1; }, atY(y1));
  double twiceArea = 0;
  for (size_t i = 0; i < poly.count; ++i) {
    const Vec2 a = poly.at[i], b = poly.at[(i + 1) % poly.count];
    twiceArea += double(a.x) * b.y - double(b.x) * a.y;
  }
  return std::fabs(twiceArea) * 0.5;
}

namespace {

// The quad's sides run along the axes with tl-bl and tr-br upright (x follows u, y follows v).
bool isUpright(const QuadVertex v[4]) {
  return v[0].x == v[1].x && v[2].x == v[3].x && v[0].y == v[2].y && v[1].y == v[3].y;
}

// Any quad whose sides run along the axes, also one turned by a quarter.
bool isAxisAligned(const QuadVertex v[4]) {
  return isUpright(v) ||
         (v[0].y == v[1].y && v[2].y == v[3].y && v[0].x == v[2].x && v[1].x == v[3].x);
}

// How far (in pixels) a pixel centre must lie inside an occluder's edge to count as covered,
// and may lie outside a quad's edge and still count as touched: the rasterizer snaps corners to
// a sub-pixel grid far finer than this.
constexpr float kEdgeMargin = 1.0f / 16;

}  // namespace

Renderer::ClipBox Renderer::clipOf(const PixelBox& box) {
  if (box.isEmpty()) return {true, 0, 0, 0, 0};
  return {true, box.x0, box.y0, box.x1 - box.x0 + 1, box.y1 - box.y0 + 1};
}

PixelBox Renderer::cutToTargetAndClip(PixelBox box, const ClipBox& clip) const {
  box.x0 = std::max(box.x0, 0);
  box.y0 = std::max(box.y0, 0);
  box.x1 = std::min(box.x1, m_target.width - 1);
  box.y1 = std::min(box.y1, m_target.height - 1);
  if (clip.enabled) {
    box.x0 = std::max(box.x0, clip.x);
    box.y0 = std::max(box.y0, clip.y);
    box.x1 = std::min(box.x1, clip.x + clip.width - 1);
    box.y1 = std::min(box.y1, clip.y + clip.height - 1);
  }
  return box;
}

PixelBox Renderer::touchedPixels(const HeldDraw& d) const {
  const Vec2 corners[4] = {
      {d.v[0].x, d.v[0].y}, {d.v[1].x, d.v[1].y}, {d.v[2].x, d.v[2].y}, {d.v[3].x, d.v[3].y}};
  return touchedPixels(corners, d.clip);
}

PixelBox Renderer::touchedPixels(const Vec2 worldCorners[4], const ClipBox& clip) const {
  const Rect bounds = targetPixelBounds(worldCorners);
  const float minX = bounds.minX(), minY = bounds.minY();
  const float maxX = bounds.maxX(), maxY = bounds.maxY();
  // Pixel i has its centre at i + 0.5.
  const PixelBox box{
      int(std::ceil(minX - 0.5f - kEdgeMargin)), int(std::ceil(minY - 0.5f - kEdgeMargin)),
      int(std::floor(maxX - 0.5f + kEdgeMargin)), int(std::floor(maxY - 0.5f + kEdgeMargin))};
  return cutToTargetAndClip(box, clip);
}

bool Renderer::replacesBelow(const HeldDraw& d) const {
  // What it writes must not depend on what lies below: the default programs (a custom one may
  // discard or lower alpha), blending that replaces or lets a source alpha of 1 replace, and
  // full alpha at every corner.
  if (!(d.blend == BlendFunc::DISABLE) && !(d.blend == BlendFunc::PREMULTIPLIED)) return false;
  if (d.program.get() != (d.texture ? GLProgram::defaultTextured() : GLProgram::defaultColor()))
    return false;
  for (const QuadVertex& q : d.v)
    if (q.color.a != 255) return false;
  return isAxisAligned(d.v);
}

PixelBox Renderer::coveredPixels(const HeldDraw& d) const {
  if (!replacesBelow(d)) return {};
  // World corners of the part drawn opaque: the whole quad for a colour, an opaque texture or
  // blending off; else the texture's opaque band, one texel in from its edges (linear filtering
  // blends the texels beyond into the samples there), on an upright quad.
  Vec2 from(d.v[0].x, d.v[0].y), to(d.v[3].x, d.v[3].y);
  if (d.texture && !(d.blend == BlendFunc::DISABLE) && !d.texture->isOpaque()) {
    const Rect band = d.texture->getOpaqueBounds();
    if (!isUpright(d.v) || band.size.width <= 2 || band.size.height <= 2) return {};
    const float w = float(d.texture->getPixelsWide()), h = float(d.texture->getPixelsHigh());
    const float u0 = d.v[0].u, u1 = d.v[3].u, v0 = d.v[0].v, v1 = d.v[3].v;
    if (u0 == u1 || v0 == v1) return {};
    auto along = [](float a, float b, float at) { return a + (b - a) * at; };
    auto cut = [](float lo, float hi, float q0, float q1) {
      // The band [lo, hi] of the texture coordinate, as fractions of the way from q0 to q1.
      float t0 = (lo - q0) / (q1 - q0), t1 = (hi - q0) / (q1 - q0);
      if (t0 > t1) std::swap(t0, t1);
      return std::pair<float, float>(std::max(t0, 0.0f), std::min(t1, 1.0f));
    };
    // Clamped edges repeat the edge texel: only an edge inside the texture moves in.
    auto inner = [](float lo, float hi, float side) {
      return std::pair<float, float>((lo > 0 ? lo + 1 : lo) / side,
                                     (hi < side ? hi - 1 : hi) / side);
    };
    const auto [bu0, bu1] = inner(band.minX(), band.maxX(), w);
    const auto [bv0, bv1] = inner(band.minY(), band.maxY(), h);
    const auto [tx0, tx1] = cut(bu0, bu1, u0, u1);
    const auto [ty0, ty1] = cut(bv0, bv1, v0, v1);
    if (tx0 >= tx1 || ty0 >= ty1) return {};
    from = Vec2(along(d.v[0].x, d.v[3].x, tx0), along(d.v[0].y, d.v[3].y, ty0));
    to = Vec2(along(d.v[0].x, d.v[3].x, tx1), along(d.v[0].y, d.v[3].y, ty1));
  }
  const Vec2 a = toTargetPixels(from), b = toTargetPixels(to);
  const float minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
  const float minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
  const PixelBox box{
      int(std::ceil(minX - 0.5f + kEdgeMargin)), int(std::ceil(minY - 0.5f + kEdgeMargin)),
      int(std::floor(maxX - 0.5f - kEdgeMargin)), int(std::floor(maxY - 0.5f - kEdgeMargin))};
  return cutToTargetAndClip(box, d.clip);
}

bool Renderer::flatColor(const HeldDraw& d, Color4B* color) const {
  if (!replacesBelow(d)) return false;
  Color4B c = d.v[0].color;
  for (const QuadVertex& q : d.v)
    if (!(q.color == c)) return false;
  if (d.texture) {
    // Texel times a white vertex colour is the texel itself.
    if (!(c == Color4B{255, 255, 255, 255}) || !d.texture->isFlatColor(&c)) return false;
  }
  *color = c;  // alpha 255: premultiplied and straight are the same
  return true;
}

void Renderer::markHidden() {
  // From the top down, a few large opaque boxes drawn so far: what lies wholly inside them is
  // overwritten before anyone sees it and is left out; a quad mostly inside them is drawn only
  // within the box of its part outside them (a scissor box: the quad's pixels stay as they were).
  m_occluders.clear();
  for (size_t i = m_held.size(); i-- > 0;) {
    HeldDraw& d = m_held[i];
    if (d.isUniform) continue;
    const PixelBox touched = touchedPixels(d);
    const PixelBox uncovered = touched.isEmpty() ? touched : m_occluders.uncoveredPart(touched);
    if (uncovered.isEmpty()) {
      d.skipped = true;
      continue;
    }
    if (sparesEnough(uncovered, touched, 0.5)) d.clip = clipOf(uncovered);
    const PixelBox covered = coveredPixels(d);
    if (!covered.isEmpty()) m_occluders.add(covered);
  }
}

void Renderer::takeClearFromLowest() {
  // The frame's clear may take any colour when opaque quads cover the whole target; it takes
  // that of its lowest quad of one flat colour. Quads of the clear's colour with nothing drawn
  // below them need not be drawn at all.
  const PixelBox whole{0, 0, m_target.width - 1, m_target.height - 1};
  const bool anyClear = m_occluders.uncoveredPart(whole).isEmpty();
  Color4B clear{};
  bool haveClear = false;
  if (anyClear) {
    for (const HeldDraw& d : m_held)
      if (!d.isUniform && !d.skipped && flatColor(d, &clear)) {
        haveClear = true;
        break;
      }
  } else if (m_clearColor.a == 1.0f) {
    auto channel = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    clear = {channel(m_clearColor.r), channel(m_clearColor.g), channel(m_clearColor.b), 255};
    haveClear = true;
  }
  if (!haveClear) return;
  if (anyClear) m_clearColor = Color4F(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, 1);
  std::vector<PixelBox>& drawn = m_drawnBoxes;
  drawn.clear();
  for (HeldDraw& d : m_held) {
    if (d.isUniform || d.skipped) continue;
    const PixelBox touched = touchedPixels(d);
    Color4B c;
    const bool overNothing = std::none_of(drawn.begin(), drawn.end(),
                                          [&](const PixelBox& b) { return b.intersects(touched); });
    if (overNothing && flatColor(d, &c) && c == clear) {
      d.skipped = true;
      continue;
    }
    drawn.push_back(touched);
  }
}

void Renderer::sendHeld() {
  if (m_held.empty()) return;
  markHidden();
  if (m_clearPending) takeClearFromLowest();
  clearPending();
  for (HeldDraw& d : m_held) {
    if (d.skipped) {
      ++m_skippedQuads;
    } else if (d.isUniform) {
      sendBatch();
      d.program->setUniformFloat(d.uniformLocation, d.uniformValue);
    } else {
      sendQuad(d.v, d.texture.get(), d.program.get(), d.blend, d.clip);
    }
  }
  m_held.clear();
}

void Renderer::drawLines(const Vec2* worldPoints, int count, bool closed, float widthPx,
                         Color4F color) {
  if (!worldPoints || count < 2 || widthPx <= 0) return;
  // In world units: 3 pixels at 2 pixels per unit give a half width of 0.75.
  const float half = widthPx * 0.5f / m_target.pixelsPerUnit;
  const Color4B c = premultipliedColor(color);
  // A closed outline adds the segment from the last point to the first: 4 points make 4 segments
  // instead of 3.
  const int segments = closed ? count : count - 1;
  for (int i = 0; i < segments; ++i) {
    Vec2 a = worldPoints[i];
    Vec2 b = worldPoints[(i + 1) % count];
    Vec2 d = b - a;
    float length = d.length();
    // Repeated points have no direction, and the division below would be by zero.
    if (length <= 0) continue;
    Vec2 along = d * (half / length);  // half a width along the segment: the squared end
    Vec2 across(-along.y, along.x);
    Vec2 start = a - along, end = b + along;
    QuadVertex quad[4] = {{start.x + across.x, start.y + across.y, c, 0, 0},
                          {start.x - across.x, start.y - across.y, c, 0, 0},
                          {end.x + across.x, end.y + across.y, c, 0, 0},
                          {end.x - across.x, end.y - across.y, c, 0, 0}};
    drawQuad(quad, nullptr, GLProgram::defaultColor(), BlendFunc::PREMULTIPLIED);
  }
}

void Renderer::flush() {
  sendHeld();
  clearPending();
  sendBatch();
  // A draw step that flushes may draw with GL itself: it finds the clip in force.
  applyClip(m_clip);
}

void Renderer::sendBatch() {
  if (m_vertices.empty()) return;
  GLProgram* program = m_batchProgram.get();
  program->use();
  if (program->getMvpLocation() >= 0) {
    float mvp[16];
    m_target.projection.toMat4(mvp);
    glUniformMatrix4fv(program->getMvpLocation(), 1, GL_FALSE, mvp);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, m_batchTexture ? m_batchTexture->getName() : 0);
  if (m_batchBlend == BlendFunc::DISABLE) {
    glDisable(GL_BLEND);
  } else {
    glEnable(GL_BLEND);
    glBlendFunc(m_batchBlend.src, m_batchBlend.dst);
  }
  glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
  // A new store each time, so the driver need not wait for draws still reading the old one.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_vertices.size() * sizeof(QuadVertex)),
               m_vertices.data(), GL_STREAM_DRAW);
  glVertexAttribPointer(GLProgram::kAttribPosition, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                        reinterpret_cast<const void*>(offsetof(QuadVertex, x)));
  glVertexAttribPointer(GLProgram::kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
                        reinterpret_cast<const void*>(offsetof(QuadVertex, color)));
  glVertexAttribPointer(GLProgram::kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                        reinterpret_cast<const void*>(offsetof(QuadVertex, u)));
  glEnableVertexAttribArray(GLProgram::kAttribPosition);
  glEnableVertexAttribArray(GLProgram::kAttribColor);
  glEnableVertexAttribArray(GLProgram::kAttribTexCoord);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
  glDrawElements(GL_TRIANGLES, GLsizei(m_vertices.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
  ++m_drawCalls;
  m_vertices.clear();
}

// Reads whichever framebuffer is bound and flushes nothing, so a caller with queued quads flushes
// first, as readPixels does.
std::vector<uint8_t> Renderer::readFramebuffer(int width, int height) {
  std::vector<uint8_t> rgba(size_t(width) * height * 4);
  if (width <= 0 || height <= 0) return rgba;
  GLint format = GL_RGBA, type = GL_UNSIGNED_BYTE;
  glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
  glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
  // GLES 2 accepts RGBA bytes in glReadPixels whatever pair it prefers, so anything but BGRA bytes
  // falls back to that.
  const bool bgra = format == GL_BGRA_EXT && type == GL_UNSIGNED_BYTE;
  std::vector<uint8_t> raw(rgba.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, bgra ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  // GL rows start at the bottom; ours at the top.
  const size_t stride = size_t(width) * 4;
  for (int y = 0; y < height; ++y) {
    // With height 3, output row 0 comes from GL row 2.
    const uint8_t* src = raw.data() + size_t(height - 1 - y) * stride;
    uint8_t* dst = rgba.data() + size_t(y) * stride;
    if (!bgra) {
      std::memcpy(dst, src, stride);
      continue;
    }
    for (int x = 0; x < width; ++x, src += 4, dst += 4) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = src[3];
    }
  }
  return rgba;
}

Image Renderer::readPixels() {
  flush();
  std::vector<uint8_t> pixels = readFramebuffer(m_target.width, m_target.height);
  unpremultiplyAlpha(pixels.data(), pixels.size() / 4);
  Image image;
  image.initWithRGBA(pixels.data(), m_target.width, m_target.height);
  return image;
}

void Renderer::reloadGLObjects() {
  // Everything queued refers to the lost context.
  m_vertices.clear();
  m_held.clear();
  m_batchTexture.reset();
  m_batchProgram.reset();
  m_vertexBuffer = m_indexBuffer = 0;
  createBuffers();
  GLProgram::reloadAll();
  TextureCache::getInstance()->reloadAll();
}

}  // namespace kv
