/*
 * Routes each touch to one target widget and lets that widget's ancestors watch it. A touch that
 * lands on a widget opens a session keyed by touch id; moves look it up, and the end or cancel
 * erases it. The target hears an event first, then propagate offers it to the containers. Handlers
 * may clear the sessions, so the map is searched again after calling out.
 */
#include "engine/ui/UILayer.h"

#include "engine/input/Touch.h"
#include "engine/ui/Layout.h"

namespace kv {

RefPtr<UILayer> UILayer::create() {
  RefPtr<UILayer> layer(new UILayer());
  return layer->init() ? layer : nullptr;
}

bool UILayer::init() {
  if (!Layer::init()) return false;
  setTouchMode(TouchMode::OneByOne);
  setSwallowsTouches(true);
  setTouchEnabled(true);
  return true;
}

void UILayer::addWidget(Widget* widget) {
  if (!widget) return;
  m_roots.push_back(RefPtr<Widget>(widget));
  addChild(widget);
}

Widget* UILayer::getRootWidget() const {
  // A widget that has since lost this parent is passed over, so the answer is the earliest added
  // one still directly on the layer.
  for (const RefPtr<Widget>& root : m_roots)
    if (root->getParent() == this) return root.get();
  return nullptr;
}

// ---------------------------------------------------------------- hit search

namespace {

// Walks in reverse drawing order: children drawn after the node first (latest on top), then
// the node, then the children drawn before it. Invisible, disabled and clipped-away subtrees
// take nothing.
Widget* topmostAt(Node* node, Vec2 world) {
  if (!node->isVisible()) return nullptr;
  auto* widget = dynamic_cast<Widget*>(node);
  if (widget && !widget->isEnabled()) return nullptr;
  if (auto* layout = dynamic_cast<Layout*>(node); layout && layout->clipsAway(world))
    return nullptr;
  const std::vector<RefPtr<Node>> children = node->getChildren();
  // Relies on children being in ascending z order. With z orders -2, -1, 0, 3 the split is 2, so
  // indices 3 and 2 are tried, then the node, then 1 and 0.
  size_t firstNonNegative = 0;
  while (firstNonNegative < children.size() && children[firstNonNegative]->getLocalZOrder() < 0)
    ++firstNonNegative;
  for (size_t i = children.size(); i > firstNonNegative; --i)
    if (Widget* hit = topmostAt(children[i - 1].get(), world)) return hit;
  // Children were tried without testing this rectangle, so one that sticks out can still be hit. A
  // widget that is not touch-enabled lets the search go on behind it.
  if (widget && widget->isTouchEnabled() && widget->hitTest(world)) return widget;
  for (size_t i = firstNonNegative; i > 0; --i)
    if (Widget* hit = topmostAt(children[i - 1].get(), world)) return hit;
  return nullptr;
}

}  // namespace

Widget* UILayer::widgetAt(Vec2 world) {
  // Pending layout passes run first so that the search sees current positions and sizes.
  for (const RefPtr<Node>& child : getChildren())
    if (auto* w = dynamic_cast<Widget*>(child.get())) w->updateLayoutIfNeeded();
  return topmostAt(this, world);
}

// ---------------------------------------------------------------- touches

bool UILayer::onTouchBegan(Touch* touch) {
  RefPtr<Widget> target(widgetAt(touch->getLocation()));
  if (!target) return false;
  Session session;
  session.target = target;
  // The chain is fixed when the touch begins. For a button in a panel in a scroll view it holds
  // the panel, then the scroll view; plain nodes between them are skipped.
  for (Node* n = target->getParent(); n && n != this; n = n->getParent())
    if (auto* w = dynamic_cast<Widget*>(n)) session.containers.push_back(RefPtr<Widget>(w));
  // Stored before the target is called, so a handler that leaves the screen clears this session
  // too and the lookup below finds nothing.
  m_sessions[touch->getId()] = std::move(session);
  target->onTouchBegan(touch);
  auto it = m_sessions.find(touch->getId());
  if (it != m_sessions.end()) propagate(it->second, TouchPhase::Began, touch);
  return true;
}

void UILayer::propagate(Session& session, TouchPhase phase, Touch* touch) {
  // Copies: a handler may end the session (leaving the screen).
  const std::vector<RefPtr<Widget>> containers = session.containers;
  RefPtr<Widget> target = session.target;
  for (const RefPtr<Widget>& container : containers) {
    const Widget::Interception result = container->interceptTouch(phase, target.get(), touch);
    if (result.steal) {
      // The interceptor may have erased the session, so the reference passed in cannot be used
      // here. Clearing targetActive before the call means a second stealing container sends no
      // second cancel.
      auto it = m_sessions.find(touch->getId());
      if (it != m_sessions.end() && it->second.targetActive) {
        it->second.targetActive = false;
        target->onTouchCancelled(touch);
      }
    }
    if (result.stop) break;
  }
}

void UILayer::onTouchMoved(Touch* touch) {
  auto it = m_sessions.find(touch->getId());
  if (it == m_sessions.end()) return;
  RefPtr<Widget> target = it->second.target;
  // After a steal the target hears no more, but the containers still follow the touch.
  if (it->second.targetActive) target->onTouchMoved(touch);
  it = m_sessions.find(touch->getId());
  if (it != m_sessions.end()) propagate(it->second, TouchPhase::Moved, touch);
}

void UILayer::onTouchEnded(Touch* touch) {
  finish(touch, TouchPhase::Ended);
}

void UILayer::onTouchCancelled(Touch* touch) {
  finish(touch, TouchPhase::Cancelled);
}

void UILayer::finish(Touch* touch, TouchPhase phase) {
  auto it = m_sessions.find(touch->getId());
  if (it == m_sessions.end()) return;
  RefPtr<Widget> target = it->second.target;
  if (it->second.targetActive) {
    it->second.targetActive = false;  // nothing left to cancel
    if (phase == TouchPhase::Ended)
      target->onTouchEnded(touch);
    else
      target->onTouchCancelled(touch);
  }
  // The handler may have left the screen, which ends every session.
  it = m_sessions.find(touch->getId());
  if (it != m_sessions.end()) propagate(it->second, phase, touch);
  // Erasing by id does nothing when a handler has already removed the session.
  m_sessions.erase(touch->getId());
}

void UILayer::onExit() {
  m_sessions.clear();
  Layer::onExit();
}

// ---------------------------------------------------------------- back key

void UILayer::setBackKeyHandler(std::function<void()> handler) {
  m_backKeyHandler = std::move(handler);
  // Tests the member because the parameter has been moved from.
  setKeypadEnabled(bool(m_backKeyHandler));
}

void UILayer::onBackKey() {
  if (!m_backKeyHandler) return;
  std::function<void()> handler = m_backKeyHandler;  // it may replace itself
  handler();
}

}  // namespace kv
