#include "engine/ui/Layout.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cmath>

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
  m_bgColor = color;
  m_bgColorEnabled = true;
}

void Layout::setBackGroundImage(const std::string& name) {
  m_bgImage = WidgetTexture::load(name, "widget " + getName());
}

bool Layout::clipsAway(Vec2 world) const {
  if (!m_clipping) return false;
  const Vec2 p = convertToNodeSpace(world);
  const Size s = getContentSize();
  return !Rect(0, 0, s.width, s.height).containsPoint(p);
}

// ---------------------------------------------------------------- arrangement

void Layout::setLayoutType(LayoutType type) {
  if (type == m_layoutType) return;
  m_layoutType = type;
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
  float cursor = vertical ? area.height : 0;
  for (const RefPtr<Node>& node : getChildren()) {
    auto* child = dynamic_cast<Widget*>(node.get());
    if (!child) continue;
    const LinearLayoutParameter param =
        child->getLayoutParameter() ? *child->getLayoutParameter() : LinearLayoutParameter{};
    const Margin& m = param.margin;
    const Size size(child->getContentSize().width * std::fabs(child->getScaleX()),
                    child->getContentSize().height * std::fabs(child->getScaleY()));
    const Vec2 anchor = child->getAnchorPoint();
    Vec2 pos;
    if (vertical) {
      const float top = cursor - m.top;
      pos.y = top - size.height * (1 - anchor.y);
      cursor = top - size.height - m.bottom;
      switch (param.gravity) {
        case LinearGravity::CenterHorizontal:
          pos.x = (area.width - size.width) / 2 + size.width * anchor.x + m.left - m.right;
          break;
        case LinearGravity::Right:
          pos.x = area.width - m.right - size.width * (1 - anchor.x);
          break;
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

namespace {

struct ScissorState {
  bool enabled = false;
  std::array<GLint, 4> box{};
};

ScissorState currentScissor() {
  ScissorState s;
  s.enabled = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  glGetIntegerv(GL_SCISSOR_BOX, s.box.data());
  return s;
}

void applyScissor(const ScissorState& s) {
  if (s.enabled) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(s.box[0], s.box[1], s.box[2], s.box[3]);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

// The pixel box of a world rectangle's corners on the current target, cut to `outer` when
// that one is in force (nested clipping panels).
ScissorState scissorFor(const Renderer& renderer, const std::array<Vec2, 4>& worldCorners,
                        const ScissorState& outer) {
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (Vec2 w : worldCorners) {
    const Vec2 clip = renderer.getProjection().apply(w);
    const float px = viewport[0] + (clip.x + 1) * 0.5f * viewport[2];
    const float py = viewport[1] + (clip.y + 1) * 0.5f * viewport[3];
    minX = std::min(minX, px);
    minY = std::min(minY, py);
    maxX = std::max(maxX, px);
    maxY = std::max(maxY, py);
  }
  GLint x0 = GLint(std::lround(minX)), y0 = GLint(std::lround(minY));
  GLint x1 = GLint(std::lround(maxX)), y1 = GLint(std::lround(maxY));
  if (outer.enabled) {
    x0 = std::max(x0, outer.box[0]);
    y0 = std::max(y0, outer.box[1]);
    x1 = std::min(x1, outer.box[0] + outer.box[2]);
    y1 = std::min(y1, outer.box[1] + outer.box[3]);
  }
  ScissorState s;
  s.enabled = true;
  s.box = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  return s;
}

}  // namespace

void Layout::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
  if (!isVisible()) return;
  doLayout();
  if (!m_clipping) {
    Widget::visit(renderer, parentToWorld);
    return;
  }
  const AffineTransform world = parentToWorld * nodeToParentTransform();
  const Size s = getContentSize();
  const std::array<Vec2, 4> corners = {world.apply(Vec2(0, 0)), world.apply(Vec2(s.width, 0)),
                                       world.apply(Vec2(0, s.height)),
                                       world.apply(Vec2(s.width, s.height))};
  renderer.flush();
  const ScissorState outer = currentScissor();
  applyScissor(scissorFor(renderer, corners, outer));
  Widget::visit(renderer, parentToWorld);
  renderer.flush();
  applyScissor(outer);
}

void Layout::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
  const Size s = getContentSize();
  const Rect rect(0, 0, s.width, s.height);
  if (m_bgColorEnabled)
    drawSolid(renderer, nodeToWorld, rect, m_bgColor, uint8_t(m_bgOpacity * getOpacity() / 255));
  if (m_bgImage)
    drawTexture(renderer, nodeToWorld, m_bgImage.get(), rect, Rect(0, 0, 1, 1), getColor(),
                getOpacity());
}

}  // namespace kv
