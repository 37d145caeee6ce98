/*
 * Holds the behaviour widgets share: a size that can follow a picture, enabled and highlighted
 * state, lookup by name, hit tests, touch reactions and drawing. The onTouch methods update the
 * highlight first and then call the listener through emitTouchEvent, so a listener sees the new
 * state. Pictures go from loadWidgetTexture into holdTexture, which may resize the widget. The
 * draw helpers turn a local rectangle into one quad with premultiplied colour.
 */
#include "engine/ui/Widget.h"

#include "engine/input/Touch.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Layout.h"
#include "engine/ui/WidgetTexture.h"

namespace kv {

RefPtr<Widget> Widget::create() {
  return RefPtr<Widget>(new Widget());
}

Widget::Widget() {
  setAnchorPoint(Vec2(0.5f, 0.5f));
}

// Turns following off first, so a picture that arrives later cannot overwrite the explicit size.
void Widget::setContentSize(Size size) {
  m_sizeFollowsTexture = false;
  Node::setContentSize(size);
}

void Widget::setSizeFollowsTexture(bool follow) {
  m_sizeFollowsTexture = follow;
}

void Widget::adaptSizeToTexture(Size textureSize) {
  // The Node version is called because the override above would clear the flag, and then only the
  // first picture would set the size.
  if (m_sizeFollowsTexture) Node::setContentSize(textureSize);
}

RefPtr<Texture2D> Widget::loadWidgetTexture(const std::string& name) const {
  return WidgetTexture::load(name, "widget " + getName());
}

// Null empties the slot and leaves the size as it was.
void Widget::holdTexture(RefPtr<Texture2D>& slot, Texture2D* texture) {
  markForRedraw();
  slot = texture;
  if (slot) adaptSizeToTexture(slot->getContentSize());
}

void Widget::setEnabled(bool enabled) {
  markForRedraw();
  if (enabled == m_enabled) return;
  m_enabled = enabled;
  // The highlight hook runs with m_enabled already false, and before onEnabledChanged.
  if (!enabled) setHighlighted(false);
  onEnabledChanged();
}

void Widget::setLayoutParameter(const LinearLayoutParameter& parameter) {
  m_layoutParameter = parameter;
  if (auto* layout = dynamic_cast<Layout*>(getParent())) layout->requestDoLayout();
}

// ---------------------------------------------------------------- lookup

Widget* Widget::findByName(const Node* root, const std::string& name) {
  if (!root) return nullptr;
  // A child is tested before its own subtree, and that before the next sibling. A plain node with
  // the right name does not match, but the search still goes down into it. The root itself is not
  // tested.
  for (const RefPtr<Node>& child : const_cast<Node*>(root)->getChildren()) {
    if (child->getName() == name)
      if (auto* w = dynamic_cast<Widget*>(child.get())) return w;
    if (Widget* found = findByName(child.get(), name)) return found;
  }
  return nullptr;
}

Widget* Widget::findByName(const std::string& name) const {
  return findByName(this, name);
}

// ---------------------------------------------------------------- hit testing

bool Widget::hitTest(Vec2 world) const {
  const Vec2 p = convertToNodeSpace(world);
  const float m = getTouchAreaMargin();
  const Size s = getContentSize();
  // With a margin of 10, a 100 by 40 widget answers from (-10, -10) to (110, 50) in its own space,
  // so the margin scales with the widget.
  return Rect(-m, -m, s.width + 2 * m, s.height + 2 * m).containsPoint(p);
}

bool Widget::isVisibleInTree() const {
  for (const Node* n = this; n; n = n->getParent())
    if (!n->isVisible()) return false;
  return true;
}

bool Widget::isEnabledInTree() const {
  for (const Node* n = this; n; n = n->getParent())
    if (auto* w = dynamic_cast<const Widget*>(n); w && !w->isEnabled()) return false;
  return true;
}

// ---------------------------------------------------------------- touches

void Widget::setHighlighted(bool highlighted) {
  markForRedraw();
  if (highlighted == m_highlighted) return;
  m_highlighted = highlighted;
  onHighlightChanged();
}

// The extra reference ends with this call, so the widget may be gone afterwards unless the caller
// holds one. The touch handlers therefore emit last and use no member after it.
void Widget::emitTouchEvent(TouchEventType type) {
  RefPtr<Widget> keep(this);  // a listener may remove the widget
  if (m_touchListener) {
    TouchListener listener = m_touchListener;  // and may replace itself
    listener(this, type);
  }
}

bool Widget::onTouchBegan(Touch*) {
  setHighlighted(true);
  emitTouchEvent(TouchEventType::Began);
  return true;
}

void Widget::onTouchMoved(Touch* touch) {
  setHighlighted(hitTest(touch->getLocation()));
  emitTouchEvent(TouchEventType::Moved);
}

// Lifting the finger outside the widget is not a tap: it reports cancelled.
void Widget::onTouchEnded(Touch* touch) {
  // Measured before the highlight hook and the listener run, since either could move or resize the
  // widget.
  const bool inside = hitTest(touch->getLocation());
  setHighlighted(false);
  emitTouchEvent(inside ? TouchEventType::Ended : TouchEventType::Cancelled);
}

void Widget::onTouchCancelled(Touch*) {
  setHighlighted(false);
  emitTouchEvent(TouchEventType::Cancelled);
}

Widget::Interception Widget::interceptTouch(TouchPhase, Widget*, Touch*) {
  return {};
}

void Widget::updateLayoutIfNeeded() {
  for (const RefPtr<Node>& child : getChildren())
    if (auto* w = dynamic_cast<Widget*>(child.get())) w->updateLayoutIfNeeded();
}

// ---------------------------------------------------------------- drawing

namespace {
Color4B premultiplied(Color3B c, uint8_t opacity) {
  const unsigned a = opacity;
  // Adding 127 rounds to the nearest value: 200 at opacity 128 gives 25727 / 255 = 100. Full
  // opacity leaves the colour unchanged.
  return {uint8_t((c.r * a + 127) / 255), uint8_t((c.g * a + 127) / 255),
          uint8_t((c.b * a + 127) / 255), uint8_t(a)};
}

void drawRect(Renderer& renderer, const AffineTransform& m, Texture2D* texture, Rect local, Rect uv,
              Color4B color) {
  // Corners are transformed one by one, so the quad follows rotation. Local y points up while v
  // runs down, so maxY is paired with the smallest v.
  const Vec2 tl = m.apply(Vec2(local.minX(), local.maxY()));
  const Vec2 bl = m.apply(Vec2(local.minX(), local.minY()));
  const Vec2 tr = m.apply(Vec2(local.maxX(), local.maxY()));
  const Vec2 br = m.apply(Vec2(local.maxX(), local.minY()));
  const QuadVertex quad[4] = {{tl.x, tl.y, color, uv.minX(), uv.minY()},
                              {bl.x, bl.y, color, uv.minX(), uv.maxY()},
                              {tr.x, tr.y, color, uv.maxX(), uv.minY()},
                              {br.x, br.y, color, uv.maxX(), uv.maxY()}};
  renderer.drawQuad(quad, texture, nullptr, BlendFunc::PREMULTIPLIED);
}
}  // namespace

void Widget::drawTexture(Renderer& renderer, const AffineTransform& nodeToWorld, Texture2D* texture,
                         Rect local, Rect uv, Color3B color, uint8_t opacity) {
  if (!texture || opacity == 0 || local.size.width <= 0 || local.size.height <= 0) return;
  drawRect(renderer, nodeToWorld, texture, local, uv, premultiplied(color, opacity));
}

void Widget::drawSolid(Renderer& renderer, const AffineTransform& nodeToWorld, Rect local,
                       Color3B color, uint8_t opacity) {
  if (opacity == 0 || local.size.width <= 0 || local.size.height <= 0) return;
  drawRect(renderer, nodeToWorld, nullptr, local, Rect(0, 0, 1, 1), premultiplied(color, opacity));
}

}  // namespace kv
