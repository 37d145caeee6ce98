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

// World (0, 0)..(width, height) -> clip (-1, -1)..(1, 1).
AffineTransform orthographic(float width, float height) {
  return {2.0f / width, 0, 0, 2.0f / height, -1.0f, -1.0f};
}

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

void Renderer::createBuffers() {
  glGenBuffers(1, &m_vertexBuffer);
  glGenBuffers(1, &m_indexBuffer);
  // The index pattern of every batch is the same: two triangles per strip of four.
  std::vector<GLushort> indices(size_t(kMaxQuadsPerBatch) * 6);
  for (int q = 0; q < kMaxQuadsPerBatch; ++q) {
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
  m_batchTexture.reset();
  m_batchProgram.reset();
  m_targetStack.clear();
  m_clip = {};
  m_clipStack.clear();
  m_drawCalls = 0;
  m_pixelsFilled = double(fbWidth) * double(fbHeight);  // the clear
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  float width = visibleDesign.width > 0 ? visibleDesign.width : float(fbWidth);
  float height = visibleDesign.height > 0 ? visibleDesign.height : float(fbHeight);
  m_target = {bound, fbWidth, fbHeight, orthographic(width, height), float(fbWidth) / width};
  applyTarget();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClear(GL_COLOR_BUFFER_BIT);
}

void Renderer::endFrame() {
  flush();
}

void Renderer::applyTarget() {
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_target.framebuffer));
  glViewport(0, 0, m_target.width, m_target.height);
}

void Renderer::pushTarget(unsigned framebuffer, int width, int height) {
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
  flush();
  m_clipStack.push_back(m_clip);
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (int i = 0; i < 4; ++i) {
    const Vec2 clip = m_target.projection.apply(worldCorners[i]);
    const float px = (clip.x + 1) * 0.5f * float(m_target.width);
    const float py = (clip.y + 1) * 0.5f * float(m_target.height);
    minX = std::min(minX, px);
    minY = std::min(minY, py);
    maxX = std::max(maxX, px);
    maxY = std::max(maxY, py);
  }
  int x0 = int(std::lround(minX)), y0 = int(std::lround(minY));
  int x1 = int(std::lround(maxX)), y1 = int(std::lround(maxY));
  const ClipBox& outer = m_clipStack.back();
  if (outer.enabled) {
    x0 = std::max(x0, outer.x);
    y0 = std::max(y0, outer.y);
    x1 = std::min(x1, outer.x + outer.width);
    y1 = std::min(y1, outer.y + outer.height);
  }
  m_clip = {true, x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  applyClip();
}

void Renderer::popClip() {
  flush();
  if (m_clipStack.empty()) {
    log("Renderer: popClip without pushClip");
    return;
  }
  m_clip = m_clipStack.back();
  m_clipStack.pop_back();
  applyClip();
}

void Renderer::applyClip() const {
  if (m_clip.enabled) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(m_clip.x, m_clip.y, m_clip.width, m_clip.height);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

void Renderer::drawQuad(const QuadVertex v[4], Texture2D* texture, GLProgram* program,
                        BlendFunc blend) {
  if (!program) program = texture ? GLProgram::defaultTextured() : GLProgram::defaultColor();
  if (!program) return;
  if (texture != m_batchTexture.get() || program != m_batchProgram.get() ||
      !(blend == m_batchBlend)) {
    flush();
    m_batchTexture = texture;
    m_batchProgram = program;
    m_batchBlend = blend;
  }
  appendQuad(v);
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

double Renderer::visiblePixels(const QuadVertex v[4]) const {
  // Strip order (tl, bl, tr, br) to a polygon, in target pixels.
  Polygon poly;
  for (int i : {0, 1, 3, 2}) {
    const Vec2 c = m_target.projection.apply(Vec2(v[i].x, v[i].y));
    poly.add(
        Vec2((c.x + 1) * 0.5f * float(m_target.width), (c.y + 1) * 0.5f * float(m_target.height)));
  }
  float x0 = 0, y0 = 0, x1 = float(m_target.width), y1 = float(m_target.height);
  if (m_clip.enabled) {
    x0 = std::max(x0, float(m_clip.x));
    y0 = std::max(y0, float(m_clip.y));
    x1 = std::min(x1, float(m_clip.x + m_clip.width));
    y1 = std::min(y1, float(m_clip.y + m_clip.height));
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

void Renderer::appendQuad(const QuadVertex v[4]) {
  m_pixelsFilled += visiblePixels(v);
  if (m_vertices.size() >= size_t(kMaxQuadsPerBatch) * 4) flush();
  m_vertices.insert(m_vertices.end(), v, v + 4);
}

void Renderer::drawLines(const Vec2* worldPoints, int count, bool closed, float widthPx,
                         Color4F color) {
  if (!worldPoints || count < 2 || widthPx <= 0) return;
  const float half = widthPx * 0.5f / m_target.pixelsPerUnit;
  const Color4B c = premultipliedColor(color);
  const int segments = closed ? count : count - 1;
  for (int i = 0; i < segments; ++i) {
    Vec2 a = worldPoints[i];
    Vec2 b = worldPoints[(i + 1) % count];
    Vec2 d = b - a;
    float length = d.length();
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

std::vector<uint8_t> Renderer::readFramebuffer(int width, int height) {
  std::vector<uint8_t> rgba(size_t(width) * height * 4);
  if (width <= 0 || height <= 0) return rgba;
  GLint format = GL_RGBA, type = GL_UNSIGNED_BYTE;
  glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
  glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
  const bool bgra = format == GL_BGRA_EXT && type == GL_UNSIGNED_BYTE;
  std::vector<uint8_t> raw(rgba.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, bgra ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  // GL rows start at the bottom; ours at the top.
  const size_t stride = size_t(width) * 4;
  for (int y = 0; y < height; ++y) {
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
  m_batchTexture.reset();
  m_batchProgram.reset();
  m_vertexBuffer = m_indexBuffer = 0;
  createBuffers();
  GLProgram::reloadAll();
  TextureCache::getInstance()->reloadAll();
}

}  // namespace kv
