/*
 * Shows a string through a child label and keeps the widget's size equal to that label's. Setters
 * pass their value to the label, and those that can alter its extent then copy the size back, so
 * the label has to change first.
 */
#include "engine/ui/Text.h"

namespace kv {

RefPtr<Text> Text::create() {
  return RefPtr<Text>(new Text());
}

RefPtr<Text> Text::create(const std::string& utf8, const std::string& fontName, float fontSize) {
  RefPtr<Text> text = create();
  text->setFontName(fontName);
  text->setFontSize(fontSize);
  text->setString(utf8);
  return text;
}

Text::Text() {
  m_label = Label::create("", "", kDefaultFontSize);
  // Anchored at its corner, the label covers the same box as the widget rather than being centred
  // on the origin.
  m_label->setAnchorPoint(Vec2(0, 0));
  addChild(m_label.get());
  syncSize();
}

// The widget is as large as the label, so anchors, hit tests and layouts see the text.
void Text::syncSize() {
  Node::setContentSize(m_label->getContentSize());
}

void Text::setString(const std::string& utf8) {
  m_label->setString(utf8);
  syncSize();
}

void Text::setFontName(const std::string& name) {
  m_label->setFontName(name);
  syncSize();
}

void Text::setFontSize(float points) {
  m_label->setFontSize(points);
  syncSize();
}

void Text::setColor(Color3B color) {
  markForRedraw();
  // Stored in both: the widget keeps its own value, and the label draws the text with it.
  Widget::setColor(color);
  m_label->setColor(color);
}

void Text::setOpacity(uint8_t opacity) {
  markForRedraw();
  Widget::setOpacity(opacity);
  m_label->setOpacity(opacity);
}

void Text::setTextAreaSize(Size size) {
  // The widget takes the size the label reports afterwards, not the one passed in.
  m_label->setDimensions(size.width, size.height);
  syncSize();
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
  m_label->setHorizontalAlignment(alignment);
  syncSize();
}

void Text::setTextVerticalAlignment(TextVAlignment alignment) {
  m_label->setVerticalAlignment(alignment);
  syncSize();
}

void Text::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
  syncSize();  // the content scale may have changed the text's extent
  Widget::visit(renderer, parentToWorld);
}

}  // namespace kv
