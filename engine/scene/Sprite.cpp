/*
 * Draws a texture as a tinted quad and asks for a redraw when its look changes. The create
 * functions build a sprite and pass a file or texture through the init functions to setTexture,
 * which also fixes the content size. At draw time, drawQuad asks drawnTexels which part of the
 * texture matters, takes the quad's corners from worldCorners and hands both to the renderer. The
 * colour, opacity, program and blend setters return early on an unchanged value, so repeating a
 * value costs no redraw.
 */
#include "engine/scene/Sprite.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"

namespace kv {

Sprite::Sprite() {
  setAnchorPoint(Vec2(0.5f, 0.5f));
}

RefPtr<Sprite> Sprite::create() {
  return RefPtr<Sprite>(new Sprite());
}

RefPtr<Sprite> Sprite::create(const std::string& file) {
  RefPtr<Sprite> sprite(new Sprite());
  // On failure the local RefPtr releases the half-built sprite as it goes out of scope.
  if (!sprite->initWithFile(file)) return nullptr;
  return sprite;
}

RefPtr<Sprite> Sprite::createWithTexture(Texture2D* texture) {
  RefPtr<Sprite> sprite(new Sprite());
  if (!sprite->initWithTexture(texture)) return nullptr;
  return sprite;
}

bool Sprite::initWithFile(const std::string& file) {
  RefPtr<Texture2D> texture = TextureCache::getInstance()->addImage(file);
  if (!texture) {
    log("Sprite: cannot load %s", file.c_str());
    return false;
  }
  return initWithTexture(texture);
}

bool Sprite::initWithTexture(Texture2D* texture) {
  if (!texture) {
    log("Sprite: no texture");
    return false;
  }
  setTexture(texture);
  return true;
}

void Sprite::setTexture(Texture2D* texture) {
  // The comparison must come before the assignment, while m_texture still holds the old texture.
  // The content size is set even for the same texture, so a size set by hand is replaced.
  if (texture != m_texture.get()) markForRedraw();
  m_texture = texture;
  setContentSize(texture ? texture->getContentSize() : Size());
}

void Sprite::setColor(Color3B color) {
  if (color == m_color) return;
  m_color = color;
  markForRedraw();
}

void Sprite::setOpacity(uint8_t opacity) {
  if (opacity == m_opacity) return;
  m_opacity = opacity;
  markForRedraw();
}

void Sprite::setBlendFunc(BlendFunc blend) {
  if (blend == m_blend) return;
  m_blend = blend;
  markForRedraw();
}

void Sprite::setShaderProgram(GLProgram* program) {
  if (program == m_program.get()) return;
  m_program = program;
  markForRedraw();
}

GLProgram* Sprite::getShaderProgram() const {
  // With no program set, this gives the same pointer that drawnTexels compares against, so such a
  // sprite qualifies for fill saving.
  return m_program ? m_program.get() : GLProgram::defaultTextured();
}

void Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
  drawQuad(renderer, nodeToWorld);
}

std::array<Vec2, 4> Sprite::worldCorners(const AffineTransform& m) const {
  const Size size = getContentSize();
  return {m.apply(Vec2(0, size.height)), m.apply(Vec2(0, 0)),
          m.apply(Vec2(size.width, size.height)), m.apply(Vec2(size.width, 0))};
}

namespace {

// A transparent texel adds nothing where the blend keeps what lies below for a zero source.
bool keepsBelowWhereTransparent(BlendFunc blend) {
  return blend.dst == 1 /* GL_ONE */ || blend.dst == 0x0303 /* GL_ONE_MINUS_SRC_ALPHA */;
}

}  // namespace

Rect Sprite::drawnTexels(const Renderer& renderer) const {
  const Rect whole(0, 0, float(m_texture->getPixelsWide()), float(m_texture->getPixelsHigh()));
  // Trimming is allowed only when a transparent texel would leave the target unchanged. A custom
  // program may put colour where the texture has none, so it gets the whole texture.
  if (!renderer.isFillSaving() || !keepsBelowWhereTransparent(m_blend) ||
      getShaderProgram() != GLProgram::defaultTextured())
    return whole;
  const Rect& visible = m_texture->getVisibleBounds();
  if (visible.size.width <= 0 || visible.size.height <= 0) return Rect();
  // One texel more on each side: linear filtering blends a visible texel into the samples up
  // to one texel outside it, and those must still be drawn.
  const float x0 = std::max(whole.minX(), visible.minX() - 1);
  const float y0 = std::max(whole.minY(), visible.minY() - 1);
  const float x1 = std::min(whole.maxX(), visible.maxX() + 1);
  const float y1 = std::min(whole.maxY(), visible.maxY() + 1);
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

void Sprite::drawQuad(Renderer& renderer, const AffineTransform& nodeToWorld) {
  if (!m_texture) return;
  const Rect texels = drawnTexels(renderer);
  if (texels.size.width <= 0 || texels.size.height <= 0) return;  // wholly transparent
  const unsigned alpha = m_opacity;
  // Premultiplies with rounding to nearest: adding 127 before dividing by 255 turns 201 at opacity
  // 128 into 101, where plain division would give 100.
  const Color4B color{uint8_t((m_color.r * alpha + 127) / 255),
                      uint8_t((m_color.g * alpha + 127) / 255),
                      uint8_t((m_color.b * alpha + 127) / 255), uint8_t(alpha)};
  const std::array<Vec2, 4> corners = worldCorners(nodeToWorld);
  // Texture rows are stored top-first, so v = 0 is the top edge.
  const QuadVertex quad[4] = {{corners[0].x, corners[0].y, color, 0, 0},
                              {corners[1].x, corners[1].y, color, 0, 1},
                              {corners[2].x, corners[2].y, color, 1, 0},
                              {corners[3].x, corners[3].y, color, 1, 1}};
  // The part of the content rectangle the drawn texels span; the quad itself stays whole, so
  // every pixel it draws is sampled exactly as before.
  const float w = float(m_texture->getPixelsWide()), h = float(m_texture->getPixelsHigh());
  const Size size = getContentSize();
  // Texels count down from the top but node space counts up from the bottom, so y is flipped. In a
  // 64 by 64 texture shown at 64 by 64, texel rows 4 to 16 become y0 = 48 and y1 = 60.
  const float x0 = texels.minX() / w * size.width, x1 = texels.maxX() / w * size.width;
  const float y0 = (1 - texels.maxY() / h) * size.height,
              y1 = (1 - texels.minY() / h) * size.height;
  // Same corner order as the quad: top-left, bottom-left, top-right, bottom-right.
  const Vec2 part[4] = {nodeToWorld.apply(Vec2(x0, y1)), nodeToWorld.apply(Vec2(x0, y0)),
                        nodeToWorld.apply(Vec2(x1, y1)), nodeToWorld.apply(Vec2(x1, y0))};
  renderer.drawQuadPart(quad, m_texture.get(), getShaderProgram(), m_blend, part);
}

}  // namespace kv
