// PageView: pages side by side, each as large as the view, swiped horizontally. The pages
// follow the finger once it has travelled kDragStartDistance sideways; on release the view
// turns to the nearest page (or, with a swipe distance set, one page the swipe's way) at
// kTurnSpeed and then reports a Turning event (also after a turn asked for by code). Touches that
// begin on a widget of a page are taken from that widget (it gets a cancel) once the pages follow
// the finger.
#pragma once

#include <functional>
#include <vector>

#include "engine/ui/Layout.h"

namespace kv {

enum class PageViewEventType { Turning };

class PageView : public Layout {
 public:
  using PageListener = std::function<void(PageView* sender, PageViewEventType type)>;

  static constexpr float kDragStartDistance = 10;  // points sideways
  static constexpr float kTurnSpeed = 3000;        // points per second

  static RefPtr<PageView> create();

  // A page turner's swipe: with a distance set (points, > 0), a release after the pages followed
  // the finger that far sideways turns exactly one page that way from the page where the drag
  // began, and a shorter drag goes back to that page; one gesture never turns two pages. 0 (the
  // default) turns to the nearest page, however far the pages were dragged.
  void setSwipeTurnDistance(float points) { m_swipeTurnDistance = points; }
  float getSwipeTurnDistance() const { return m_swipeTurnDistance; }

  // The page is sized to the view and placed after the others.
  void addPage(Layout* page);
  void removePage(Layout* page);
  void removeAllPages();
  const std::vector<RefPtr<Layout>>& getPages() const { return m_pages; }
  Layout* getPage(int index) const;
  int getPageCount() const { return int(m_pages.size()); }

  int getCurPageIndex() const { return m_current; }
  // Turns to the page (clamped), moving at kTurnSpeed.
  void scrollToPage(int index);
  // Shows the page at once, without an event.
  void jumpToPage(int index);
  void addEventListener(PageListener listener) { m_listener = std::move(listener); }
  // Horizontal offset of the pages: 0 shows page 0, -width page 1, and so on.
  float getPagesOffset() const;
  bool isTurning() const;

  void setContentSize(Size size) override;

  bool onTouchBegan(Touch* touch) override;
  void onTouchMoved(Touch* touch) override;
  void onTouchEnded(Touch* touch) override;
  void onTouchCancelled(Touch* touch) override;
  Interception interceptTouch(TouchPhase phase, Widget* target, Touch* touch) override;

  void onExit() override;

 protected:
  PageView();

 private:
  void placePages();
  void press();
  bool drag(Touch* touch, float startDistance);
  void endDrag();
  void turnStep(float dt);
  void setOffset(float x);

  RefPtr<Layout> m_container;  // holds the pages; its x is the offset
  std::vector<RefPtr<Layout>> m_pages;
  int m_current = 0;
  int m_turnTarget = 0;
  bool m_dragging = false;
  float m_swipeTurnDistance = 0;
  int m_dragStartPage = 0;      // the page shown nearest when the pages began to follow
  float m_dragStartOffset = 0;  // the pages' offset then
  PageListener m_listener;
};

}  // namespace kv
