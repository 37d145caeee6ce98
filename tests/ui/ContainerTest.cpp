// Containers through the director: linear layout placement, the scroll view (inner container,
// clamping, jumps, scrolling events, inertia, child buttons), the page view, and the gesture
// split between a scroll view and the page view it is coupled to.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "UiTestSupport.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"

namespace kvtest {
namespace {

using kv::TouchEventType;

kv::RefPtr<kv::Widget> box(float w, float h, kv::Vec2 anchor = {0, 0}) {
  kv::RefPtr<kv::Widget> b = kv::Widget::create();
  b->setContentSize({w, h});
  b->setAnchorPoint(anchor);
  return b;
}

kv::RefPtr<kv::Button> button(float w, float h) {
  kv::RefPtr<kv::Button> b = kv::Button::create();
  b->setTextures(solidTexture(int(w), int(h), {200, 0, 0, 255}).get(), nullptr, nullptr);
  b->setAnchorPoint({0, 0});
  return b;
}

class ContainerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    if (IsSkipped()) return;
    root = kv::Layout::create();
    root->setContentSize({640, 1136});
    ui->addWidget(root.get());
  }
  kv::RefPtr<kv::Layout> root;
};

TEST_F(ContainerTest, LinearLayoutPlacesChildrenWithMarginsAndGravity) {
  // Vertical: stacked from the top.
  kv::RefPtr<kv::Layout> column = kv::Layout::create();
  column->setContentSize({300, 400});
  column->setLayoutType(kv::LayoutType::Vertical);
  root->addChild(column.get());
  kv::RefPtr<kv::Widget> a = box(100, 50);
  a->setLayoutParameter({{10, 20, 0, 5}, kv::LinearGravity::Left});
  kv::RefPtr<kv::Widget> b = box(100, 60, {0.5f, 0.5f});
  b->setLayoutParameter({{0, 0, 0, 0}, kv::LinearGravity::CenterHorizontal});
  kv::RefPtr<kv::Widget> c = box(50, 40, {1, 1});
  c->setLayoutParameter({{0, 10, 15, 0}, kv::LinearGravity::Right});
  kv::RefPtr<kv::Widget> d = box(40, 40);
  d->setScale(0.5f);  // counts as 20 x 20
  for (auto* w : {a.get(), b.get(), c.get(), d.get()})
    column->addChild(w);
  column->requestDoLayout();
  EXPECT_EQ(a->getPosition(), kv::Vec2(10, 330));   // top 400 - 20, height 50
  EXPECT_EQ(b->getPosition(), kv::Vec2(150, 295));  // top 325, centre 30 below
  EXPECT_EQ(c->getPosition(), kv::Vec2(285, 255));  // top 265 - 10, right 300 - 15
  EXPECT_EQ(d->getPosition(), kv::Vec2(0, 195));    // top 215, 20 high

  // Horizontal: side by side from the left.
  kv::RefPtr<kv::Layout> row = kv::Layout::create();
  row->setContentSize({680, 170});
  row->setLayoutType(kv::LayoutType::Horizontal);
  root->addChild(row.get());
  kv::RefPtr<kv::Widget> p = box(150, 150);
  p->setLayoutParameter({{10, 10, 0, 0}, kv::LinearGravity::None});
  kv::RefPtr<kv::Widget> q = box(150, 100, {0.5f, 0.5f});
  q->setLayoutParameter({{20, 0, 0, 0}, kv::LinearGravity::CenterVertical});
  kv::RefPtr<kv::Widget> r = box(100, 50);
  r->setLayoutParameter({{5, 0, 0, 8}, kv::LinearGravity::Bottom});
  for (auto* w : {p.get(), q.get(), r.get()})
    row->addChild(w);
  frames(1);  // also laid out before drawing
  EXPECT_EQ(p->getPosition(), kv::Vec2(10, 10));
  EXPECT_EQ(q->getPosition(), kv::Vec2(255, 85));
  EXPECT_EQ(r->getPosition(), kv::Vec2(335, 8));

  // A changed parameter moves the child.
  p->setLayoutParameter({{30, 10, 0, 0}, kv::LinearGravity::None});
  EXPECT_EQ(p->getPosition(), kv::Vec2(30, 10));
  EXPECT_EQ(q->getPosition(), kv::Vec2(275, 85));
}

class ScrollTest : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    if (IsSkipped()) return;
    scroll = kv::ScrollView::create();
    scroll->setContentSize({400, 500});
    scroll->setPosition(100, 300);  // view 100..500 x 300..800
    root->addChild(scroll.get());
    scroll->setInnerContainerSize({400, 1500});
    scroll->addEventListener([this](kv::ScrollView* s, kv::ScrollViewEventType t) {
      if (t == kv::ScrollViewEventType::Scrolling)
        scrolledTo.push_back(s->getInnerContainerPosition().y);
      if (t == kv::ScrollViewEventType::ScrollToTop) ++reachedTop;
      if (t == kv::ScrollViewEventType::ScrollToBottom) ++reachedBottom;
    });
  }
  float innerY() const { return scroll->getInnerContainerPosition().y; }
  kv::RefPtr<kv::ScrollView> scroll;
  std::vector<float> scrolledTo;
  int reachedTop = 0, reachedBottom = 0;
};

TEST_F(ScrollTest, InnerContainerStartsAtTheTopAndClampsAtBothEnds) {
  EXPECT_EQ(scroll->getInnerContainerSize(), kv::Size(400, 1500));
  EXPECT_EQ(innerY(), -1000);  // 500 - 1500: its top meets the view's top
  // Smaller than the view: grown to it.
  scroll->setInnerContainerSize({400, 200});
  EXPECT_EQ(scroll->getInnerContainerSize(), kv::Size(400, 500));
  EXPECT_EQ(innerY(), 0);
  scroll->setInnerContainerSize({400, 1500});
  EXPECT_EQ(innerY(), -1000);

  // Dragging up shows what is below; it stops at the bottom end.
  down(300, 400);
  move(300, 500);
  EXPECT_EQ(innerY(), -900);
  move(300, 1400);
  EXPECT_EQ(innerY(), 0);
  EXPECT_EQ(reachedBottom, 1);
  up(300, 1400);
  frames(30);
  EXPECT_EQ(innerY(), 0);
  // Dragging down goes back; it stops at the top.
  down(300, 790);
  move(300, 300);
  move(300, -400);
  EXPECT_EQ(innerY(), -1000);
  EXPECT_EQ(reachedTop, 1);
  up(300, -400);

  // Every move of the inner container was reported with its position.
  ASSERT_FALSE(scrolledTo.empty());
  EXPECT_EQ(scrolledTo.front(), -900);
  EXPECT_EQ(scrolledTo.back(), -1000);
}

// Rows wholly outside the view are left out of the frame: the frame with all 15 rows equals,
// in pixels and in draw calls, the frame with only the rows that reach into the view. A row
// below the view whose badge sticks up into it still shows its badge.
TEST_F(ScrollTest, RowsOutsideTheViewAreNotDrawn) {
  const kv::Color4B badgeColor{0, 0, 250, 255};
  std::vector<kv::Node*> rows;
  for (int i = 0; i < 15; ++i) {
    // A texture each: every drawn row is a draw call of its own.
    auto row = kv::Sprite::createWithTexture(
        solidTexture(300, 100, {uint8_t(10 + i * 15), 200, 0, 255}).get());
    row->setAnchorPoint({0, 0});
    row->setPosition(0, float(i * 100));
    scroll->addChild(row.get());
    rows.push_back(row.get());
  }
  // Row 9 lies just below the view (inner 900..1000 under its bottom at inner 1000).
  auto badge = kv::Sprite::createWithTexture(solidTexture(40, 130, badgeColor).get());
  badge->setAnchorPoint({0, 0});
  badge->setPosition(320, 0);  // beside the rows, up to row-local 130: 30 points into the view
  rows[9]->addChild(badge.get());
  ASSERT_EQ(innerY(), -1000);

  const kv::Image all = frame();
  const int allCalls = renderer().getDrawCallCount();
  EXPECT_RGB_NEAR(pixelAt(all, 440, 310), badgeColor, 0);
  // Scrolled to the bottom end, the lowest row shows.
  scroll->jumpToBottom();
  EXPECT_RGB_NEAR(pixelAt(frame(), 300, 350), kv::Color4B(10, 200, 0, 255), 0);
  scroll->jumpToTop();
  for (int i = 0; i < 9; ++i)
    rows[size_t(i)]->removeFromParent();
  const kv::Image inView = frame();
  EXPECT_EQ(renderer().getDrawCallCount(), allCalls);
  ASSERT_EQ(all.getDataSize(), inView.getDataSize());
  EXPECT_EQ(0, std::memcmp(all.getData(), inView.getData(), all.getDataSize()));
}

TEST_F(ScrollTest, JumpsAndInertia) {
  scroll->jumpToBottom();
  EXPECT_EQ(innerY(), 0);
  scroll->jumpToTop();
  EXPECT_EQ(innerY(), -1000);
  EXPECT_EQ(scrolledTo, (std::vector<float>{0, -1000}));

  // A flick goes on after the finger is lifted, slows down and stops.
  down(300, 400);
  frames(1);
  move(300, 430);
  frames(1);
  move(300, 460);
  up(300, 460);
  const float released = innerY();
  EXPECT_EQ(released, -940);
  EXPECT_TRUE(scroll->isDecelerating());
  frames(5);
  const float later = innerY();
  EXPECT_GT(later, released);
  frames(600);
  EXPECT_FALSE(scroll->isDecelerating());
  EXPECT_GT(innerY(), later);
  EXPECT_LE(innerY(), 0);

  // A finger that rests before lifting leaves no inertia.
  scroll->jumpToTop();
  down(300, 400);
  move(300, 450);
  frames(20);
  up(300, 450);
  EXPECT_FALSE(scroll->isDecelerating());
  // A new touch stops a running flick.
  down(300, 400);
  move(300, 600);
  up(300, 600);
  EXPECT_TRUE(scroll->isDecelerating());
  down(300, 400);
  EXPECT_FALSE(scroll->isDecelerating());
  up(300, 400);
}

TEST_F(ScrollTest, ButtonInsideIsTappedOrCancelledByAScroll) {
  scroll->setLayoutType(kv::LayoutType::Vertical);
  std::vector<kv::RefPtr<kv::Button>> rows;
  std::vector<TouchEventType> events;
  for (int i = 0; i < 10; ++i) {
    rows.push_back(button(400, 150));
    rows.back()->addTouchEventListener(
        [&events](kv::Widget*, TouchEventType t) { events.push_back(t); });
    scroll->addChild(rows.back().get());
  }
  EXPECT_EQ(scroll->getChildrenCount(), 10u);
  frames(1);
  // Row 0 is at the top of the view (world 650..800).
  EXPECT_EQ(ui->widgetAt({300, 700}), rows[0].get());
  // Rows outside the view are clipped away and take no touch.
  EXPECT_EQ(ui->widgetAt({300, 250}), nullptr);

  // A tap with a little jitter is the button's.
  down(300, 700);
  move(300, 705);
  up(300, 705);
  EXPECT_EQ(events, (std::vector<TouchEventType>{TouchEventType::Began, TouchEventType::Moved,
                                                 TouchEventType::Ended}));
  EXPECT_EQ(innerY(), -1000);

  // Moving far enough scrolls; the button reports cancelled and nothing more.
  events.clear();
  down(300, 700);
  move(300, 740);
  move(300, 800);
  up(300, 800);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), TouchEventType::Began);
  EXPECT_EQ(events.back(), TouchEventType::Cancelled);
  EXPECT_EQ(std::count(events.begin(), events.end(), TouchEventType::Cancelled), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), TouchEventType::Ended), 0);
  EXPECT_GT(innerY(), -1000);
}

class PageTest : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    if (IsSkipped()) return;
    pages = kv::PageView::create();
    pages->setContentSize({640, 800});
    pages->setPosition(0, 100);
    root->addChild(pages.get());
    for (int i = 0; i < 3; ++i) {
      kv::RefPtr<kv::Layout> page = kv::Layout::create();
      pages->addPage(page.get());
    }
    pages->addEventListener([this](kv::PageView* p, kv::PageViewEventType) {
      turnedTo.push_back(p->getCurPageIndex());
    });
  }
  kv::RefPtr<kv::PageView> pages;
  std::vector<int> turnedTo;
};

TEST_F(PageTest, SwipeTurnsToTheNearestPage) {
  EXPECT_EQ(pages->getCurPageIndex(), 0);
  EXPECT_EQ(pages->getPage(2)->getPosition(), kv::Vec2(1280, 0));
  // More than half a page to the left: page 1.
  down(600, 500);
  move(500, 500);
  move(200, 500);
  EXPECT_EQ(pages->getPagesOffset(), -400);
  up(200, 500);
  EXPECT_TRUE(pages->isTurning());
  frames(30);
  EXPECT_EQ(pages->getCurPageIndex(), 1);
  EXPECT_EQ(pages->getPagesOffset(), -640);
  EXPECT_EQ(turnedTo, std::vector<int>{1});
  // Less than half: back to page 1.
  down(300, 500);
  move(350, 500);
  move(500, 500);
  up(500, 500);
  frames(30);
  EXPECT_EQ(pages->getCurPageIndex(), 1);
  EXPECT_EQ(pages->getPagesOffset(), -640);
  // Past the last page: clamped.
  pages->jumpToPage(2);
  down(100, 500);
  move(50, 500);
  move(-500, 500);
  EXPECT_EQ(pages->getPagesOffset(), -1280);
  up(-500, 500);
  frames(30);
  EXPECT_EQ(pages->getCurPageIndex(), 2);
  // From code.
  pages->scrollToPage(0);
  frames(60);
  EXPECT_EQ(pages->getCurPageIndex(), 0);
  EXPECT_EQ(turnedTo, (std::vector<int>{1, 1, 2, 0}));
}

TEST_F(PageTest, WithASwipeDistanceOneGestureTurnsOnePage) {
  pages->setSwipeTurnDistance(60);
  struct Case {
    float from, to;  // x of the finger
    int page;        // afterwards
  };
  const Case cases[] = {
      {400, 330, 1},   // past the distance: the next page, though far from half a page
      {400, 350, 1},   // short of it: back to the page it began on
      {600, -600, 2},  // a long drag still turns one page only
      {300, 200, 2},   // nothing after the last page
      {100, 170, 1},   // the other way
      {100, 900, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to);
    down(c.from, 500);
    move((2 * c.from + c.to) / 3, 500);
    move(c.to, 500);
    up(c.to, 500);
    frames(30);
    EXPECT_EQ(pages->getCurPageIndex(), c.page);
    EXPECT_EQ(pages->getPagesOffset(), -640.0f * c.page);
  }
}

// The options screen's arrangement: a vertical scroll view of buttons on page 0 of a page view.
class GestureSplitTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    if (IsSkipped()) return;
    scroll = kv::ScrollView::create();
    scroll->setContentSize({640, 800});
    scroll->setLayoutType(kv::LayoutType::Vertical);
    pages->getPage(0)->addChild(scroll.get());
    for (int i = 0; i < 8; ++i) {
      kv::RefPtr<kv::Button> b = button(640, 200);
      b->addTouchEventListener([this](kv::Widget*, TouchEventType t) { events.push_back(t); });
      scroll->addChild(b.get());
    }
    scroll->setInnerContainerSize({640, 1600});
    scroll->jumpToBottom();  // room to scroll down
  }
  kv::RefPtr<kv::ScrollView> scroll;
  std::vector<TouchEventType> events;
};

TEST_F(GestureSplitTest, FirstMoveDecidesWhoFollowsTheFinger) {
  scroll->setCoupledPageView(pages.get());
  struct Case {
    float dx, down;
    bool horizontal;
  } cases[] = {{5, 14, true}, {5, 16, false}, {20, 25, true}, {-5, 14, true}, {5, 15, false},
               {0, 9, true},  {0, 10, false}, {0, 11, false}, {30, 45, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dx << " sideways, " << c.down << " down");
    pages->jumpToPage(0);
    scroll->jumpToBottom();
    events.clear();
    const kv::Vec2 start(320, 500);
    down(start.x, start.y);
    move(start.x - c.dx, start.y - c.down);                // the first move decides
    move(start.x - 6 * c.dx - 100, start.y - 6 * c.down);  // then the finger goes on
    if (c.horizontal) {
      EXPECT_LT(pages->getPagesOffset(), 0);
      EXPECT_EQ(scroll->getInnerContainerPosition().y, 0);
    } else {
      EXPECT_EQ(pages->getPagesOffset(), 0);
      EXPECT_LT(scroll->getInnerContainerPosition().y, 0);
    }
    up(start.x - 6 * c.dx - 100, start.y - 6 * c.down);
    frames(30);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), TouchEventType::Began);
    EXPECT_EQ(events.back(), TouchEventType::Cancelled);
  }
}

TEST_F(GestureSplitTest, WithoutThePageViewTheScrollViewHandlesItsButtonsAlone) {
  // Plain behaviour: the scroll view scrolls on its axis; the page view around it does not
  // follow a sideways swipe that began on a button inside, however wide.
  down(320, 500);
  move(315, 486);
  move(100, 300);
  EXPECT_EQ(pages->getPagesOffset(), 0);
  EXPECT_LT(scroll->getInnerContainerPosition().y, 0);
  up(100, 300);
  frames(30);
  EXPECT_EQ(pages->getCurPageIndex(), 0);
  EXPECT_TRUE(turnedTo.empty());
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), TouchEventType::Cancelled);

  // A sideways swipe on the scroll view's own background is the page view's.
  scroll->removeAllChildren();
  scroll->jumpToBottom();
  down(320, 500);
  move(300, 500);
  move(100, 500);
  EXPECT_LT(pages->getPagesOffset(), 0);
  up(100, 500);
  frames(30);
}

TEST_F(GestureSplitTest, ScrollViewWithItsTouchOffDoesNotScrollByFinger) {
  scroll->setTouchEnabled(false);
  // A drag along the axis on a button leaves the content where it is and the button its own.
  down(320, 580);
  move(320, 560);
  move(320, 520);
  EXPECT_EQ(scroll->getInnerContainerPosition().y, 0);
  EXPECT_EQ(std::count(events.begin(), events.end(), TouchEventType::Cancelled), 0);
  up(320, 520);
  EXPECT_EQ(events.back(), TouchEventType::Ended);
}

TEST_F(GestureSplitTest, TapOnAButtonInsideStillWorksWhenCoupled) {
  scroll->setCoupledPageView(pages.get());
  down(320, 550);
  move(322, 552);
  up(322, 552);
  EXPECT_EQ(events.back(), TouchEventType::Ended);
  frames(30);
  EXPECT_EQ(pages->getCurPageIndex(), 0);
  EXPECT_TRUE(turnedTo.empty());  // the pages never moved
}

}  // namespace
}  // namespace kvtest
