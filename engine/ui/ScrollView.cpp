#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/ui/PageView.h"

namespace kv {

namespace {
const char* const kInertiaTimer = "scroll_inertia";

// The box of `content` (a rectangle of a node's space) in the space `t` maps to.
Rect boxThrough(const AffineTransform& t, Size content) {
  const Vec2 corners[4] = {t.apply({0, 0}), t.apply({content.width, 0}),
                           t.apply({0, content.height}), t.apply({content.width, content.height})};
  float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (const Vec2& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

bool overlaps(const Rect& a, const Rect& b) {
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// The inner container leaves out the children that lie wholly outside the scroll view (which
// clips them away anyway): a long list draws only the rows in view. A child counts with its
// own rectangle and those of its direct children (a badge sticking out); a child with a part
// without a size of its own (a bare group node) is always drawn.
class InnerContainer : public Layout {
 public:
  static RefPtr<Layout> create() { return RefPtr<Layout>(new InnerContainer()); }

 protected:
  bool isChildOutOfView(Node& child) const override {
    const Node* view = getParent();
    const Size own = child.getContentSize();
    if (!view || own.width <= 0 || own.height <= 0) return false;
    const Size viewSize = view->getContentSize();
    const Rect visible(0, 0, viewSize.width, viewSize.height);
    const AffineTransform toView = nodeToParentTransform() * child.nodeToParentTransform();
    if (overlaps(boxThrough(toView, own), visible)) return false;
    for (const RefPtr<Node>& part : child.getChildren()) {
      const Size size = part->getContentSize();
      if (size.width <= 0 || size.height <= 0 ||
          overlaps(boxThrough(toView * part->nodeToParentTransform(), size), visible))
        return false;
    }
    return true;
  }
};

}  // namespace

RefPtr<ScrollView> ScrollView::create() {
  return RefPtr<ScrollView>(new ScrollView());
}

ScrollView::ScrollView() {
  setTouchEnabled(true);
  setClippingEnabled(true);
  m_inner = InnerContainer::create();
  m_inner->setName("inner_container");
  Node::addChild(m_inner.get());
}

void ScrollView::setDirection(ScrollDirection direction) {
  if (direction == m_direction) return;
  m_direction = direction;
  setInnerContainerSize(getInnerContainerSize());
}

// ---------------------------------------------------------------- inner container

void ScrollView::setContentSize(Size size) {
  Layout::setContentSize(size);
  if (m_inner) setInnerContainerSize(getInnerContainerSize());
}

void ScrollView::setInnerContainerSize(Size size) {
  const Size view = getContentSize();
  const Size old = m_inner->getContentSize();
  const Vec2 oldPos = m_inner->getPosition();
  const Size grown(std::max(size.width, view.width), std::max(size.height, view.height));
  m_inner->setContentSize(grown);
  if (m_direction == ScrollDirection::Vertical) {
    // Keep the top edge: y + height stays.
    const float y = oldPos.y + old.height - grown.height;
    m_inner->setPosition(0, std::clamp(y, view.height - grown.height, 0.f));
  } else {
    m_inner->setPosition(std::clamp(oldPos.x, view.width - grown.width, 0.f), 0);
  }
}

float ScrollView::minOffset() const {
  const Size view = getContentSize();
  const Size inner = m_inner->getContentSize();
  return m_direction == ScrollDirection::Vertical ? std::min(0.f, view.height - inner.height)
                                                  : std::min(0.f, view.width - inner.width);
}

void ScrollView::moveTo(float offset) {
  const float low = minOffset();
  const float clamped = std::clamp(offset, low, 0.f);
  const Vec2 old = m_inner->getPosition();
  const Vec2 pos = m_direction == ScrollDirection::Vertical ? Vec2(0, clamped) : Vec2(clamped, 0);
  if (pos == old) return;
  m_inner->setPosition(pos);
  if (!m_listener) return;
  RefPtr<ScrollView> keep(this);
  ScrollListener listener = m_listener;
  listener(this, ScrollViewEventType::Scrolling);
  const bool vertical = m_direction == ScrollDirection::Vertical;
  if (clamped == low && low < 0)
    listener(this,
             vertical ? ScrollViewEventType::ScrollToTop : ScrollViewEventType::ScrollToRight);
  if (clamped == 0 && low < 0)
    listener(this,
             vertical ? ScrollViewEventType::ScrollToBottom : ScrollViewEventType::ScrollToLeft);
}

void ScrollView::jumpToTop() {
  stopInertia();
  if (m_direction == ScrollDirection::Vertical) moveTo(minOffset());
}

void ScrollView::jumpToBottom() {
  stopInertia();
  if (m_direction == ScrollDirection::Vertical) moveTo(0);
}

void ScrollView::jumpToLeft() {
  stopInertia();
  if (m_direction == ScrollDirection::Horizontal) moveTo(0);
}

void ScrollView::jumpToRight() {
  stopInertia();
  if (m_direction == ScrollDirection::Horizontal) moveTo(minOffset());
}

// ---------------------------------------------------------------- children

void ScrollView::addChild(Node* child) {
  m_inner->addChild(child);
}

void ScrollView::addChild(Node* child, int zOrder) {
  m_inner->addChild(child, zOrder);
}

void ScrollView::addChild(Node* child, int zOrder, int tag) {
  m_inner->addChild(child, zOrder, tag);
}

void ScrollView::removeChild(Node* child) {
  m_inner->removeChild(child);
}

void ScrollView::removeAllChildren() {
  m_inner->removeAllChildren();
}

const std::vector<RefPtr<Node>>& ScrollView::getChildren() {
  return m_inner->getChildren();
}

void ScrollView::doLayout() {
  if (m_inner) m_inner->doLayout();
}

// ---------------------------------------------------------------- dragging

void ScrollView::recordSample() {
  m_samples.push_back({Director::getInstance()->clock().now(), 0});
}

void ScrollView::press(Touch* touch) {
  stopInertia();
  m_dragging = false;
  m_samples.clear();
  recordSample();
  m_samples.back().position = axis(touch->getLocation());
}

bool ScrollView::drag(Touch* touch, float startDistance) {
  bool started = false;
  if (!m_dragging) {
    if (std::fabs(axis(touch->getLocation() - touch->getStartLocation())) <= startDistance)
      return false;
    m_dragging = true;
    started = true;
  }
  moveTo(axis(m_inner->getPosition()) + axis(touch->getDelta()));
  recordSample();
  m_samples.back().position = axis(touch->getLocation());
  while (m_samples.size() > 2 && m_samples.back().time - m_samples.front().time > kVelocityWindow)
    m_samples.pop_front();
  return started;
}

// The flick speed is the finger's travel over the last moments before it was lifted; a finger
// that rested before lifting leaves no inertia.
void ScrollView::endDrag(bool withInertia) {
  const bool wasDragging = m_dragging;
  m_dragging = false;
  if (!wasDragging || !withInertia || m_samples.size() < 2) {
    m_samples.clear();
    return;
  }
  Director* director = Director::getInstance();
  const double now = director->clock().now();
  while (!m_samples.empty() && now - m_samples.front().time > kVelocityWindow)
    m_samples.pop_front();
  if (m_samples.size() >= 2) {
    const double span =
        std::max(m_samples.back().time - m_samples.front().time, director->getAnimationInterval());
    const float v = float((m_samples.back().position - m_samples.front().position) / span);
    m_velocity = std::clamp(v, -kMaxFlickSpeed, kMaxFlickSpeed);
    if (std::fabs(m_velocity) > kMinInertiaSpeed)
      schedule([this](float dt) { inertiaStep(dt); }, 0, kInertiaTimer);
  }
  m_samples.clear();
}

void ScrollView::inertiaStep(float dt) {
  const float wanted = axis(m_inner->getPosition()) + m_velocity * dt;
  moveTo(wanted);
  m_velocity *= std::exp(-kInertiaDecay * dt);
  if (axis(m_inner->getPosition()) != wanted || std::fabs(m_velocity) < kMinInertiaSpeed)
    stopInertia();
}

void ScrollView::stopInertia() {
  m_velocity = 0;
  unschedule(kInertiaTimer);
}

bool ScrollView::isDecelerating() const {
  return isScheduled(kInertiaTimer);
}

void ScrollView::onExit() {
  stopInertia();
  m_dragging = false;
  m_gesture = Gesture::None;
  Layout::onExit();
}

// ---------------------------------------------------------------- touches

bool ScrollView::onTouchBegan(Touch* touch) {
  press(touch);
  return Layout::onTouchBegan(touch);
}

void ScrollView::onTouchMoved(Touch* touch) {
  drag(touch, 0);
  emitTouchEvent(TouchEventType::Moved);
}

void ScrollView::onTouchEnded(Touch* touch) {
  endDrag(true);
  Layout::onTouchEnded(touch);
}

void ScrollView::onTouchCancelled(Touch* touch) {
  endDrag(false);
  Layout::onTouchCancelled(touch);
}

// Touches of the widgets inside. Coupled to a page view, the first move decides who follows
// the finger until it is lifted: |dx| + kDirectionBias > |dy| is a sideways swipe for the page
// view, anything else scrolls. The page view sees the press first and the release last.
ScrollView::Interception ScrollView::interceptTouch(TouchPhase phase, Widget* target,
                                                    Touch* touch) {
  // With its own touch switched off the view does not scroll by finger; the touch is left to
  // the widget and the containers further up.
  if (!isTouchEnabled()) return {};
  // Plain: the scroll view handles the touches of its widgets alone, so a page view or another
  // scroll view around it does not move along with it.
  if (!m_pageView) {
    switch (phase) {
      case TouchPhase::Began:
        press(touch);
        return {false, true};
      case TouchPhase::Moved:
        drag(touch, kDragStartDistance);
        return {m_dragging, true};
      case TouchPhase::Ended:
        endDrag(true);
        return {false, true};
      case TouchPhase::Cancelled:
        endDrag(false);
        return {false, true};
    }
    return {};
  }

  RefPtr<PageView> pageView(m_pageView);
  switch (phase) {
    case TouchPhase::Began:
      m_gesture = Gesture::Undecided;
      pageView->interceptTouch(phase, target, touch);
      press(touch);
      return {false, true};
    case TouchPhase::Moved: {
      if (m_gesture == Gesture::Undecided) {
        const Vec2 d = touch->getLocation() - touch->getStartLocation();
        m_gesture = std::fabs(d.x) + kDirectionBias > std::fabs(d.y) ? Gesture::Horizontal
                                                                     : Gesture::Vertical;
      }
      if (m_gesture == Gesture::Horizontal)
        return {pageView->interceptTouch(phase, target, touch).steal, true};
      drag(touch, kDragStartDistance);
      return {m_dragging, true};
    }
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
      endDrag(phase == TouchPhase::Ended);
      pageView->interceptTouch(phase, target, touch);
      m_gesture = Gesture::None;
      return {false, true};
  }
  return {};
}

}  // namespace kv
