/*
 * Positions widget children in a row or column, draws a background behind them and can clip them.
 * visit and updateLayoutIfNeeded both run doLayout first, so drawing and hit testing work from the
 * same fresh positions. doLayout hands linear types to layoutLinear and does nothing for an
 * absolute one. Positions set by hand on widget children of a linear layout are therefore
 * overwritten at the next pass.
 */
#include "engine/ui/Layout.h"

#include <algorithm>

#include "engine/render/Renderer.h"
#include "engine/ui/WidgetTexture.h"

namespace kv {

RefPtr<Layout> Layout::create() {
  return RefPtr<Layout>(new Layout());
}

Layout::Layout() {
  setAnchorPoint(Vec2(0, 0));
}

void Layout::setBackGroundColor(Color3B color) {
  markForRedraw();
  m_bgColor = color;
  m_bgColorEnabled = true;
}

void Layout::setBackGroundImage(const std::string& name) {
  markForRedraw();
  m_bgImage = WidgetTexture::load(name, "widget " + getName());
}

bool Layout::clipsAway(Vec2 world) const {
  if (!m_clipping) return false;
  // Testing in the panel's own space takes its position, scale and rotation into account.
  const Vec2 p = convertToNodeSpace(world);
  const Size s = getContentSize();
  return !Rect(0, 0, s.width, s.height).containsPoint(p);
}

// ---------------------------------------------------------------- arrangement

void Layout::setLayoutType(LayoutType type) {
  if (type == m_layoutType) return;
  m_layoutType = type;
  // Switching to Absolute moves nothing: children stay where the last linear pass put them.
  doLayout();
}

void Layout::doLayout() {
  if (m_layoutType == LayoutType::Vertical) layoutLinear(true);
  if (m_layoutType == LayoutType::Horizontal) layoutLinear(false);
}

void Layout::updateLayoutIfNeeded() {
  doLayout();
  Widget::updateLayoutIfNeeded();
}

// Children follow one another from the top (vertical) or the left (horizontal); each keeps its
// margins, and its gravity places it across the layout.
void Layout::layoutLinear(bool vertical) {
  const Size area = getContentSize();
  // The cursor is the edge where the next child's margin starts. Vertical layouts count down from
  // the top because y grows upwards.
  float cursor = vertical ? area.height : 0;
  for (const RefPtr<Node>& node : getChildren()) {
    auto* child = dynamic_cast<Widget*>(node.get());
    // Plain nodes that are not widgets keep their own position and take no space. Hidden widgets
    // are not skipped, so they leave a gap.
    if (!child) continue;
    const LinearLayoutParameter param =
        child->getLayoutParameter() ? *child->getLayoutParameter() : LinearLayoutParameter{};
    const Margin& m = param.margin;
    // The absolute value keeps a mirrored child, with negative scale, from moving the cursor
    // backwards.
    const Size size(child->getContentSize().width * std::fabs(child->getScaleX()),
                    child->getContentSize().height * std::fabs(child->getScaleY()));
    const Vec2 anchor = child->getAnchorPoint();
    Vec2 pos;
    if (vertical) {
      const float top = cursor - m.top;
      // The position is that of the anchor point, not of a corner. With the cursor at 100, top
      // margin 5, height 20, anchor 0.5 and bottom margin 3, the child goes to y = 85 and the
      // cursor to 72. Nothing stops the cursor at the panel's edge, so extra children run past it.
      pos.y = top - size.height * (1 - anchor.y);
      cursor = top - size.height - m.bottom;
      switch (param.gravity) {
        case LinearGravity::CenterHorizontal:
          // When centred, margins act as a shift: width 50 in an area of 200 with anchor 0.5 and
          // left margin 10 gives x = 110.
          pos.x = (area.width - size.width) / 2 + size.width * anchor.x + m.left - m.right;
          break;
        case LinearGravity::Right:
          pos.x = area.width - m.right - size.width * (1 - anchor.x);
          break;
        // Also taken by None and by gravities meant for the other direction, such as Top.
        default:
          pos.x = m.left + size.width * anchor.x;
      }
    } else {
      const float left = cursor + m.left;
      pos.x = left + size.width * anchor.x;
      cursor = left + size.width + m.right;
      switch (param.gravity) {
        case LinearGravity::CenterVertical:
          pos.y = (area.height - size.height) / 2 + size.height * anchor.y + m.bottom - m.top;
          break;
        case LinearGravity::Bottom:
          pos.y = m.bottom + size.height * anchor.y;
          break;
        default:
          pos.y = area.height - m.top - size.height * (1 - anchor.y);
      }
    }
    child->setPosition(pos);
  }
}

// ---------------------------------------------------------------- drawing

void Layout::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
  if (!isVisible()) return;
  doLayout();
  if (!m_clipping) {
    Widget::visit(renderer, parentToWorld);
    return;
  }
  const AffineTransform world = parentToWorld * nodeToParentTransform();
  const Size s = getContentSize();
  const Vec2 corners[4] = {world.apply(Vec2(0, 0)), world.apply(Vec2(s.width, 0)),
                           world.apply(Vec2(0, s.height)), world.apply(Vec2(s.width, s.height))};
  // Each push needs its pop, so the hidden case must return before this point.
  renderer.pushClip(corners);
  Widget::visit(renderer, parentToWorld);
  renderer.popClip();
}

void Layout::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
  const Size s = getContentSize();
  const Rect rect(0, 0, s.width, s.height);
  // Colour first, so the picture lies over it. Both opacities multiply: 128 and 128 give 64.
  if (m_bgColorEnabled)
    drawSolid(renderer, nodeToWorld, rect, m_bgColor, uint8_t(m_bgOpacity * getOpacity() / 255));
  if (m_bgImage)
    drawTexture(renderer, nodeToWorld, m_bgImage.get(), rect, Rect(0, 0, 1, 1), getColor(),
                getOpacity());
}

}  // namespace kv
