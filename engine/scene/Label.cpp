#include "engine/scene/Label.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"

namespace kv {

namespace {

constexpr float kMinFontSize = 1;

int toPixels(float points, float scale) {
  return std::max(0, static_cast<int>(std::lround(points * scale)));
}

}  // namespace

RefPtr<Label> Label::create(const std::string& utf8, const std::string& fontName, float fontSize) {
  RefPtr<Label> label(new Label());
  if (!label->initWithText(utf8, fontName, fontSize)) return nullptr;
  return label;
}

bool Label::initWithText(const std::string& utf8, const std::string& fontName, float fontSize) {
  m_text = utf8;
  m_fontName = fontName;
  m_fontSize = std::max(kMinFontSize, fontSize);
  markDirty();
  return true;
}

void Label::setString(const std::string& utf8) {
  if (utf8 == m_text) return;
  m_text = utf8;
  markDirty();
}

void Label::setFontName(const std::string& fontName) {
  if (fontName == m_fontName) return;
  m_fontName = fontName;
  markDirty();
}

void Label::setFontSize(float points) {
  points = std::max(kMinFontSize, points);
  if (points == m_fontSize) return;
  m_fontSize = points;
  markDirty();
}

void Label::setDimensions(float width, float height) {
  const Size dims(std::max(0.f, width), std::max(0.f, height));
  if (dims == m_dimensions) return;
  m_dimensions = dims;
  markDirty();
}

void Label::setHorizontalAlignment(TextHAlignment alignment) {
  if (alignment == m_hAlign) return;
  m_hAlign = alignment;
  markDirty();
}

void Label::setVerticalAlignment(TextVAlignment alignment) {
  if (alignment == m_vAlign) return;
  m_vAlign = alignment;
  markDirty();
}

int Label::getLineCount() {
  updateContent();
  return m_lineCount;
}

void Label::updateContent() {
  const float scale = std::max(Director::getInstance()->getContentScale(), 0.01f);
  if (!m_dirty && scale == m_renderedScale) return;
  m_dirty = false;
  m_renderedScale = scale;

  TextStyle style;
  style.fontName = m_fontName;
  style.pixelSize = std::max(1, toPixels(m_fontSize, scale));
  style.wrapWidth = toPixels(m_dimensions.width, scale);
  style.boxHeight = toPixels(m_dimensions.height, scale);
  style.hAlign = m_hAlign;
  style.vAlign = m_vAlign;
  const TextBitmap bitmap = FontRasterizer::getInstance()->render(m_text, style);
  m_lineCount = bitmap.lineCount;

  // A new texture rather than an update in place: a draw of the old text may still be queued
  // in the renderer. Null without a GL context (logic tests); the size below still holds.
  setTexture(bitmap.empty()
                 ? nullptr
                 : Texture2D::createWithRGBA(bitmap.rgba.data(), bitmap.width, bitmap.height));
  // Set after the texture: the sprite sizes itself to the texture's pixels.
  const float width = m_dimensions.width > 0 ? m_dimensions.width : bitmap.width / scale;
  const float height = m_dimensions.height > 0 ? m_dimensions.height : bitmap.height / scale;
  setContentSize(Size(width, height));
}

void Label::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
  // Before the walk: the transform depends on the content size through the anchor.
  updateContent();
  Sprite::visit(renderer, parentToWorld);
}

void Label::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
  updateContent();
  if (!getTexture()) return;
  Sprite::draw(renderer, nodeToWorld);
}

}  // namespace kv
