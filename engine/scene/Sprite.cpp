#include "engine/scene/Sprite.h"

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

void Sprite::drawQuad(Renderer& renderer, const AffineTransform& nodeToWorld) {
  if (!m_texture) return;
  const unsigned alpha = m_opacity;
  const Color4B color{uint8_t((m_color.r * alpha + 127) / 255),
                      uint8_t((m_color.g * alpha + 127) / 255),
                      uint8_t((m_color.b * alpha + 127) / 255), uint8_t(alpha)};
  const std::array<Vec2, 4> corners = worldCorners(nodeToWorld);
  // Texture rows are stored top-first, so v = 0 is the top edge.
  const QuadVertex quad[4] = {{corners[0].x, corners[0].y, color, 0, 0},
                              {corners[1].x, corners[1].y, color, 0, 1},
                              {corners[2].x, corners[2].y, color, 1, 0},
                              {corners[3].x, corners[3].y, color, 1, 1}};
  renderer.drawQuad(quad, m_texture.get(), getShaderProgram(), m_blend);
}

}  // namespace kv
