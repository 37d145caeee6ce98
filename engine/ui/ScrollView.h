// ScrollView: a clipping panel whose children live in an inner container that the finger drags
// along one axis, with inertia after a flick and hard stops at both ends. The inner container
// is at least as large as the view; "at the top" means its top edge meets the view's, so its y
// is then (view height - inner height), zero or negative. Every move of the inner container by
// a finger, by inertia or by a jump reports a Scrolling event (reaching an end also reports it).
//
// Touches that begin on a widget inside stay that widget's until the finger travels
// kDragStartDistance along the scroll axis; then the scroll view takes them and the widget
// gets a cancel. The scroll view handles them alone: containers further up do not see them.
// Coupled to a page view (setCoupledPageView), such touches are split by their first move
// instead: mostly sideways ones go to the page view, clearly vertical ones to the scroll view
// (see interceptTouch). With its touch switched off the view does not scroll by finger.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "engine/ui/Layout.h"

namespace kv {

class PageView;

enum class ScrollDirection { Vertical, Horizontal };
enum class ScrollViewEventType {
  Scrolling,
  ScrollToTop,
  ScrollToBottom,
  ScrollToLeft,
  ScrollToRight
};

class ScrollView : public Layout {
 public:
  using ScrollListener = std::function<void(ScrollView* sender, ScrollViewEventType type)>;

  static constexpr float kDragStartDistance = 10;  // points along the axis, child touches
  static constexpr float kDirectionBias = 10;      // points, in favour of the page view
  static constexpr double kVelocityWindow = 0.1;   // seconds of finger moves a flick counts
  static constexpr float kMaxFlickSpeed = 5000;    // points per second
  static constexpr float kInertiaDecay = 4;        // per second, exponential
  static constexpr float kMinInertiaSpeed = 20;    // points per second; slower stops

  static RefPtr<ScrollView> create();

  void setDirection(ScrollDirection direction);
  ScrollDirection getDirection() const { return m_direction; }

  Layout* getInnerContainer() const { return m_inner.get(); }
  // Grown to the view's size where smaller. The top edge (vertical) or left edge (horizontal)
  // stays where it was, then the position is clamped.
  void setInnerContainerSize(Size size);
  Size getInnerContainerSize() const { return m_inner->getContentSize(); }
  Vec2 getInnerContainerPosition() const { return m_inner->getPosition(); }
  void setContentSize(Size size) override;

  // ---- children belong to the inner container
  void addChild(Node* child);
  void addChild(Node* child, int zOrder);
  void addChild(Node* child, int zOrder, int tag);
  void removeChild(Node* child);
  void removeAllChildren();
  const std::vector<RefPtr<Node>>& getChildren();
  size_t getChildrenCount() const { return m_inner->getChildrenCount(); }
  // The arrangement of the inner container's children.
  void setLayoutType(LayoutType type) { m_inner->setLayoutType(type); }
  LayoutType getLayoutType() const { return m_inner->getLayoutType(); }
  void doLayout() override;

  void jumpToTop();
  void jumpToBottom();
  void jumpToLeft();
  void jumpToRight();
  void addEventListener(ScrollListener listener) { m_listener = std::move(listener); }
  bool isDragging() const { return m_dragging; }
  bool isDecelerating() const;

  // ---- the coupling to a page view; null (the default) is the plain behaviour. The page
  // view is not owned and must outlive this scroll view (it is normally an ancestor).
  void setCoupledPageView(PageView* pageView) { m_pageView = pageView; }
  PageView* getCoupledPageView() const { return m_pageView; }

  // ---- touches
  bool onTouchBegan(Touch* touch) override;
  void onTouchMoved(Touch* touch) override;
  void onTouchEnded(Touch* touch) override;
  void onTouchCancelled(Touch* touch) override;
  Interception interceptTouch(TouchPhase phase, Widget* target, Touch* touch) override;

  void onExit() override;

 protected:
  ScrollView();

 private:
  enum class Gesture { None, Undecided, Horizontal, Vertical };
  struct Sample {
    double time;
    float position;
  };
  float axis(Vec2 v) const { return m_direction == ScrollDirection::Vertical ? v.y : v.x; }
  // Lowest and highest position of the inner container along the axis.
  float minOffset() const;
  void press(Touch* touch);
  // True when this move started the drag.
  bool drag(Touch* touch, float startDistance);
  void endDrag(bool withInertia);
  void recordSample();
  // Moves the inner container along the axis (clamped); reports the events.
  void moveTo(float offset);
  void stopInertia();
  void inertiaStep(float dt);

  ScrollDirection m_direction = ScrollDirection::Vertical;
  RefPtr<Layout> m_inner;
  ScrollListener m_listener;
  PageView* m_pageView = nullptr;
  Gesture m_gesture = Gesture::None;
  bool m_dragging = false;
  std::deque<Sample> m_samples;
  float m_velocity = 0;
};

}  // namespace kv
