/*
 * Picks and draws the picture for the button's present state and keeps a title label centred over
 * it. getShownTexture chooses the picture, falling back to the normal one, and draw adds a tint in
 * exactly those fallback cases. The title label is a child made on first use; its font, size and
 * colour are kept in the button as well, so they can be set before there is a label.
 */
#include "engine/ui/Button.h"

#include "engine/ui/WidgetTexture.h"

namespace kv {

RefPtr<Button> Button::create() {
  return RefPtr<Button>(new Button());
}

RefPtr<Button> Button::create(const std::string& normal, const std::string& pressed,
                              const std::string& disabled) {
  RefPtr<Button> button = create();
  button->loadTextures(normal, pressed, disabled);
  return button;
}

Button::Button() {
  setTouchEnabled(true);
  setSizeFollowsTexture(true);
}

void Button::loadTextures(const std::string& normal, const std::string& pressed,
                          const std::string& disabled) {
  loadTextureNormal(normal);
  loadTexturePressed(pressed);
  loadTextureDisabled(disabled);
}

void Button::loadTextureNormal(const std::string& name) {
  m_normal = WidgetTexture::load(name, "widget " + getName());
  // Only the normal picture is offered for the button's size. The pressed and disabled ones are
  // stretched to whatever size the button has, so a press does not resize it.
  if (m_normal) adaptSizeToTexture(m_normal->getContentSize());
  placeTitle();
}

void Button::loadTexturePressed(const std::string& name) {
  m_pressed = WidgetTexture::load(name, "widget " + getName());
}

void Button::loadTextureDisabled(const std::string& name) {
  m_disabled = WidgetTexture::load(name, "widget " + getName());
}

void Button::setTextures(Texture2D* normal, Texture2D* pressed, Texture2D* disabled) {
  markForRedraw();
  m_normal = normal;
  m_pressed = pressed;
  m_disabled = disabled;
  // A null normal picture leaves the size as it was.
  if (m_normal) adaptSizeToTexture(m_normal->getContentSize());
  placeTitle();
}

Texture2D* Button::getShownTexture() const {
  // A disabled button ignores the highlight, so it cannot show the pressed picture.
  if (!isEnabled() && m_disabled) return m_disabled.get();
  if (isEnabled() && isHighlighted() && m_pressed) return m_pressed.get();
  return m_normal.get();
}

// ---------------------------------------------------------------- title

Label* Button::ensureTitle() {
  // Later calls return the same label, so changing the text keeps one child rather than adding
  // another.
  if (!m_title) {
    m_title = Label::create("", m_titleFont, m_titleFontSize);
    m_title->setColor(m_titleColor);
    addChild(m_title.get(), 1);
  }
  return m_title.get();
}

void Button::placeTitle() {
  if (!m_title) return;
  const Size s = getContentSize();
  m_title->setAnchorPoint(Vec2(0.5f, 0.5f));
  m_title->setPosition(s.width / 2, s.height / 2);
}

void Button::setTitleText(const std::string& utf8) {
  ensureTitle()->setString(utf8);
  placeTitle();
}

void Button::setTitleFontName(const std::string& name) {
  m_titleFont = name;
  if (m_title) m_title->setFontName(name);
}

void Button::setTitleFontSize(float points) {
  m_titleFontSize = points;
  if (m_title) m_title->setFontSize(points);
}

void Button::setTitleColor(Color3B color) {
  markForRedraw();
  m_titleColor = color;
  if (m_title) m_title->setColor(color);
}

// ---------------------------------------------------------------- drawing

void Button::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
  placeTitle();  // the size may have changed since
  Widget::visit(renderer, parentToWorld);
}

void Button::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
  Texture2D* texture = getShownTexture();
  Color3B tint = getColor();
  uint8_t opacity = getOpacity();
  // These conditions mirror the fallbacks in getShownTexture and must change together with them,
  // or a state's own picture would be tinted too. The fixed tint replaces the widget's colour
  // instead of multiplying it.
  if (!isEnabled() && !m_disabled) {
    tint = kDisabledTint;
    // Scales the widget's own opacity: 255 becomes 160, and 128 becomes 80.
    opacity = uint8_t(opacity * kDisabledOpacity / 255);
  } else if (isEnabled() && isHighlighted() && !m_pressed) {
    tint = kPressedTint;
  }
  const Size s = getContentSize();
  drawTexture(renderer, nodeToWorld, texture, Rect(0, 0, s.width, s.height), Rect(0, 0, 1, 1), tint,
              opacity);
}

}  // namespace kv
