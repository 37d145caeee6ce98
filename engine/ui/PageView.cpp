/*
 * Shows pages side by side in one wide container and moves the container to bring a page into
 * view. placePages sizes and positions the pages, and setOffset holds the container within the
 * first and last page. scrollToPage starts a timer whose turnStep slides towards the target, while
 * jumpToPage moves at once. Touches on the view itself and those passed to interceptTouch share
 * press, drag and endDrag, and endDrag finishes with scrollToPage. m_current changes when a turn
 * arrives, not when it starts.
 */
#include "engine/ui/PageView.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Touch.h"

namespace kv {

namespace {
const char* const kTurnTimer = "page_turn";
}  // namespace

RefPtr<PageView> PageView::create() {
  return RefPtr<PageView>(new PageView());
}

PageView::PageView() {
  setTouchEnabled(true);
  setClippingEnabled(true);
  m_container = Layout::create();
  m_container->setName("page_container");
  Node::addChild(m_container.get());
}

void PageView::setContentSize(Size size) {
  Layout::setContentSize(size);
  // The container is null until the constructor has made it.
  if (m_container) placePages();
}

void PageView::placePages() {
  const Size s = getContentSize();
  // Three pages 320 wide give a container of 960 with pages at 0, 320 and 640. With no pages it
  // keeps the width of one.
  m_container->setContentSize(Size(s.width * std::max<size_t>(1, m_pages.size()), s.height));
  for (size_t i = 0; i < m_pages.size(); ++i) {
    m_pages[i]->setAnchorPoint(Vec2(0, 0));
    m_pages[i]->setContentSize(s);
    m_pages[i]->setPosition(s.width * float(i), 0);
  }
  // A running turn keeps its place; turnStep works out its goal from the present width at each
  // step.
  if (!isTurning()) setOffset(-s.width * float(m_current));
}

void PageView::addPage(Layout* page) {
  if (!page || std::find(m_pages.begin(), m_pages.end(), page) != m_pages.end()) return;
  m_pages.push_back(RefPtr<Layout>(page));
  m_container->addChild(page);
  placePages();
}

void PageView::removePage(Layout* page) {
  auto it = std::find(m_pages.begin(), m_pages.end(), page);
  if (it == m_pages.end()) return;
  // m_pages still holds a reference here, so the page outlives its removal from the container.
  m_container->removeChild(page);
  m_pages.erase(it);
  m_current = std::clamp(m_current, 0, std::max(0, getPageCount() - 1));
  placePages();
}

void PageView::removeAllPages() {
  m_container->removeAllChildren();
  m_pages.clear();
  m_current = 0;
  unschedule(kTurnTimer);
  placePages();
}

Layout* PageView::getPage(int index) const {
  return index >= 0 && index < getPageCount() ? m_pages[size_t(index)].get() : nullptr;
}

float PageView::getPagesOffset() const {
  return m_container->getPositionX();
}

void PageView::setOffset(float x) {
  const float width = getContentSize().width;
  // Three pages 320 wide allow offsets from -640 to 0, so the pages cannot be pulled past either
  // end.
  const float lowest = -width * float(std::max(0, getPageCount() - 1));
  m_container->setPosition(std::clamp(x, lowest, 0.f), 0);
}

bool PageView::isTurning() const {
  return isScheduled(kTurnTimer);
}

// ---------------------------------------------------------------- turning

void PageView::jumpToPage(int index) {
  // Stops a running turn, which would otherwise pull the pages away again. The listener is not
  // told of a jump.
  unschedule(kTurnTimer);
  m_current = std::clamp(index, 0, std::max(0, getPageCount() - 1));
  setOffset(-getContentSize().width * float(m_current));
}

void PageView::scrollToPage(int index) {
  if (getPageCount() == 0) return;
  m_turnTarget = std::clamp(index, 0, getPageCount() - 1);
  schedule([this](float dt) { turnStep(dt); }, 0, kTurnTimer);
}

void PageView::turnStep(float dt) {
  const float goal = -getContentSize().width * float(m_turnTarget);
  const float x = getPagesOffset();
  const float step = kTurnSpeed * dt;
  // The last, shorter stretch is not stepped but set to the goal, so the slide cannot overshoot
  // and swing back.
  if (std::fabs(goal - x) > step) {
    setOffset(x + (goal > x ? step : -step));
    return;
  }
  setOffset(goal);
  // The timer is stopped and m_current updated before the listener runs, so it sees the new page
  // and may start another turn. The extra reference keeps the view alive if the listener drops the
  // last one.
  unschedule(kTurnTimer);
  m_current = m_turnTarget;
  RefPtr<PageView> keep(this);
  if (m_listener) m_listener(this, PageViewEventType::Turning);
}

void PageView::onExit() {
  // A turn cut short by leaving the screen lands at once.
  if (isTurning()) jumpToPage(m_turnTarget);
  m_dragging = false;
  Layout::onExit();
}

// ---------------------------------------------------------------- dragging

void PageView::press() {
  m_dragging = false;
}

bool PageView::drag(Touch* touch, float startDistance) {
  bool started = false;
  if (!m_dragging) {
    // Only sideways travel counts, so a vertical move does not start a page drag.
    if (std::fabs(touch->getLocation().x - touch->getStartLocation().x) <= startDistance)
      return false;
    m_dragging = true;
    started = true;
    unschedule(kTurnTimer);
    const float width = getContentSize().width;
    m_dragStartOffset = getPagesOffset();
    // Rounds to the nearest page, as the drag may have caught a turn midway: offset -300 at width
    // 320 gives page 1.
    m_dragStartPage = width > 0 ? int(std::lround(-m_dragStartOffset / width)) : 0;
  }
  // Adds just the latest movement, so the pages do not leap by the distance already travelled. The
  // return value is true only for the move that starts the drag.
  setOffset(getPagesOffset() + touch->getDelta().x);
  return started;
}

// The nearest page to where the pages were let go, or the swipe's page.
void PageView::endDrag() {
  if (!m_dragging) return;
  m_dragging = false;
  const float width = getContentSize().width;
  if (width <= 0) return;
  // Without a swipe distance the nearest page wins: offset -500 at width 320 gives page 2.
  if (m_swipeTurnDistance <= 0) {
    scrollToPage(int(std::lround(-getPagesOffset() / width)));
    return;
  }
  const float travelled = getPagesOffset() - m_dragStartOffset;  // negative: towards the next
  int page = m_dragStartPage;
  // With a swipe distance of 50, a drag from -320 to -380 travels -60 and goes from page 1 to 2. A
  // shorter drag slides back to its starting page, and scrollToPage clamps a step past either end.
  if (travelled <= -m_swipeTurnDistance) ++page;
  if (travelled >= m_swipeTurnDistance) --page;
  scrollToPage(page);
}

bool PageView::onTouchBegan(Touch* touch) {
  press();
  return Layout::onTouchBegan(touch);
}

void PageView::onTouchMoved(Touch* touch) {
  drag(touch, kDragStartDistance);
  emitTouchEvent(TouchEventType::Moved);
}

void PageView::onTouchEnded(Touch* touch) {
  // Runs before the base class handles the end, so the turn is already under way by then.
  endDrag();
  Layout::onTouchEnded(touch);
}

void PageView::onTouchCancelled(Touch* touch) {
  endDrag();
  Layout::onTouchCancelled(touch);
}

PageView::Interception PageView::interceptTouch(TouchPhase phase, Widget*, Touch* touch) {
  switch (phase) {
    case TouchPhase::Began:
      press();
      return {};
    case TouchPhase::Moved:
      drag(touch, kDragStartDistance);
      // The first value turns true with the move that passes the start distance and stays so until
      // the touch ends.
      return {m_dragging, false};
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
      endDrag();
      return {};
  }
  return {};
}

}  // namespace kv
