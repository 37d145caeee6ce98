// Touches through the director: hit tests with anchors and nested transforms, the button's
// event sequences, what reaches a multi-touch receiver, and the slider.
#include <vector>

#include "UiTestSupport.h"
#include "engine/input/Touch.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Slider.h"

namespace kvtest {
namespace {

using kv::TouchEventType;

// Records what a listener hears.
struct Recorder {
  std::vector<TouchEventType> events;
  kv::Widget::TouchListener listener() {
    return [this](kv::Widget*, TouchEventType t) { events.push_back(t); };
  }
};

// A multi-touch receiver standing in for the canvas.
class CanvasLayer : public kv::Layer {
 public:
  static kv::RefPtr<CanvasLayer> create() {
    kv::RefPtr<CanvasLayer> l(new CanvasLayer());
    l->init();
    l->setTouchMode(TouchMode::AllAtOnce);
    l->setTouchEnabled(true);
    return l;
  }
  void onTouchesBegan(const std::vector<kv::Touch*>& t) override { began += int(t.size()); }
  void onTouchesEnded(const std::vector<kv::Touch*>& t) override { ended += int(t.size()); }
  int began = 0, ended = 0;
};

kv::RefPtr<kv::Button> makeButton(kv::Widget* parent, float x, float y, float w, float h) {
  kv::RefPtr<kv::Button> b = kv::Button::create();
  b->setTextures(solidTexture(int(w), int(h), {200, 0, 0, 255}).get(),
                 solidTexture(int(w), int(h), {0, 200, 0, 255}).get(), nullptr);
  b->setPosition(x, y);
  parent->addChild(b.get());
  return b;
}

using WidgetTouchTest = UiTest;

TEST_F(WidgetTouchTest, HitTestFollowsAnchorsAndNestedTransforms) {
  kv::RefPtr<kv::Layout> root = kv::Layout::create();
  root->setContentSize({640, 1136});
  ui->addWidget(root.get());
  // A panel at (100, 200), scaled 2, holding a 50 x 40 widget anchored at its top-right
  // corner placed at (60, 50) of the panel: the widget covers panel (10..60, 10..50),
  // world (120..220, 220..300).
  kv::RefPtr<kv::Layout> panel = kv::Layout::create();
  panel->setContentSize({100, 100});
  panel->setPosition(100, 200);
  panel->setScale(2);
  root->addChild(panel.get());
  kv::RefPtr<kv::Widget> w = kv::Widget::create();
  w->setContentSize({50, 40});
  w->setAnchorPoint({1, 1});
  w->setPosition(60, 50);
  w->setTouchEnabled(true);
  panel->addChild(w.get());
  // A second one, turned 90 degrees clockwise about its centre at world (400, 600).
  kv::RefPtr<kv::Widget> turned = kv::Widget::create();
  turned->setContentSize({200, 20});
  turned->setPosition(400, 600);
  turned->setRotation(90);
  turned->setTouchEnabled(true);
  root->addChild(turned.get());

  struct Case {
    float x, y;
    kv::Widget* expected;
  } cases[] = {
      {121, 221, w.get()},      {219, 299, w.get()},      {170, 260, w.get()},
      {118, 260, nullptr},      {170, 302, nullptr},      {400, 690, turned.get()},
      {400, 510, turned.get()}, {405, 600, turned.get()}, {500, 600, nullptr},
      {400, 720, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui->widgetAt({c.x, c.y}), c.expected) << c.x << "," << c.y;

  // Hidden or disabled ancestors take the subtree out.
  panel->setVisible(false);
  EXPECT_EQ(ui->widgetAt({170, 260}), nullptr);
  panel->setVisible(true);
  panel->setEnabled(false);
  EXPECT_EQ(ui->widgetAt({170, 260}), nullptr);
}

TEST_F(WidgetTouchTest, TopmostWidgetInDrawingOrderWins) {
  kv::RefPtr<kv::Layout> root = kv::Layout::create();
  root->setContentSize({640, 1136});
  ui->addWidget(root.get());
  kv::RefPtr<kv::Button> below = makeButton(root.get(), 300, 300, 100, 100);
  kv::RefPtr<kv::Button> above = makeButton(root.get(), 320, 300, 100, 100);
  EXPECT_EQ(ui->widgetAt({310, 300}), above.get());
  above->setLocalZOrder(-1);
  EXPECT_EQ(ui->widgetAt({310, 300}), below.get());
  EXPECT_EQ(ui->widgetAt({255, 300}), below.get());
}

TEST_F(WidgetTouchTest, ButtonEventSequences) {
  kv::RefPtr<kv::Layout> root = kv::Layout::create();
  root->setContentSize({640, 1136});
  ui->addWidget(root.get());
  kv::RefPtr<kv::Button> button = makeButton(root.get(), 320, 500, 120, 60);  // 260..380, 470..530
  Recorder rec;
  button->addTouchEventListener(rec.listener());
  const std::vector<TouchEventType> kTap = {TouchEventType::Began, TouchEventType::Ended};

  // A tap.
  tap(320, 500);
  EXPECT_EQ(rec.events, kTap);

  // Pressed look while the finger is on it, not once it slid off.
  rec.events.clear();
  down(300, 500);
  EXPECT_TRUE(button->isHighlighted());
  EXPECT_EQ(button->getShownTexture(), button->getTexturePressed());
  move(300, 600);
  EXPECT_FALSE(button->isHighlighted());
  EXPECT_EQ(button->getShownTexture(), button->getTextureNormal());
  up(300, 600);
  EXPECT_EQ(rec.events, (std::vector<TouchEventType>{TouchEventType::Began, TouchEventType::Moved,
                                                     TouchEventType::Cancelled}));

  // Off and back on before lifting is a tap again.
  rec.events.clear();
  down(300, 500);
  move(300, 600);
  move(310, 510);
  EXPECT_TRUE(button->isHighlighted());
  up(310, 510);
  EXPECT_EQ(rec.events.back(), TouchEventType::Ended);

  // Disabled: nothing, and no pressed look.
  rec.events.clear();
  button->setEnabled(false);
  tap(320, 500);
  EXPECT_TRUE(rec.events.empty());
  EXPECT_FALSE(button->isHighlighted());
  button->setEnabled(true);

  // Invisible: nothing.
  button->setVisible(false);
  tap(320, 500);
  EXPECT_TRUE(rec.events.empty());
  button->setVisible(true);

  // Touch disabled: nothing.
  button->setTouchEnabled(false);
  tap(320, 500);
  EXPECT_TRUE(rec.events.empty());
  button->setTouchEnabled(true);

  // Enlarged touch area: 25 points beside the edge counts with a margin of 30, not without.
  tap(405, 500);
  EXPECT_TRUE(rec.events.empty());
  button->setTouchAreaMargin(30);
  tap(405, 500);
  EXPECT_EQ(rec.events, kTap);
  rec.events.clear();
  tap(320, 555);  // top edge 530
  EXPECT_EQ(rec.events, kTap);
  rec.events.clear();
  tap(320, 565);
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(WidgetTouchTest, TouchTakenByAWidgetNeverReachesTheCanvas) {
  kv::RefPtr<CanvasLayer> canvas = CanvasLayer::create();
  scene->addChild(canvas.get(), -1);
  kv::RefPtr<kv::Layout> root = kv::Layout::create();
  root->setContentSize({640, 1136});
  ui->addWidget(root.get());
  kv::RefPtr<kv::Button> button = makeButton(root.get(), 320, 500, 120, 60);
  // An invisible but touchable panel (opacity 0) takes touches too; a plain panel does not.
  kv::RefPtr<kv::Layout> shield = kv::Layout::create();
  shield->setContentSize({100, 100});
  shield->setPosition(0, 0);
  shield->setBackGroundColor({9, 202, 251});
  shield->setBackGroundColorOpacity(0);
  shield->setTouchEnabled(true);
  root->addChild(shield.get());

  tap(320, 500);
  EXPECT_EQ(canvas->began, 0);
  EXPECT_EQ(canvas->ended, 0);
  tap(50, 50);
  EXPECT_EQ(canvas->began, 0);
  tap(320, 900);  // empty space: the root panel does not take touches
  EXPECT_EQ(canvas->began, 1);
  EXPECT_EQ(canvas->ended, 1);
  button->setEnabled(false);
  tap(320, 500);
  EXPECT_EQ(canvas->began, 2);
  shield->setTouchEnabled(false);
  tap(50, 50);
  EXPECT_EQ(canvas->began, 3);
}

TEST_F(WidgetTouchTest, ButtonRemovedByItsOwnHandlerIsSafe) {
  kv::RefPtr<kv::Layout> root = kv::Layout::create();
  root->setContentSize({640, 1136});
  ui->addWidget(root.get());
  kv::Button* button = makeButton(root.get(), 320, 500, 120, 60).get();
  int ended = 0;
  button->addTouchEventListener([&](kv::Widget* w, TouchEventType t) {
    if (t == TouchEventType::Ended) {
      ++ended;
      w->removeFromParent();
    }
  });
  tap(320, 500);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(root->getChildrenCount(), 0u);
  tap(320, 500);
  EXPECT_EQ(ended, 1);
}

TEST_F(WidgetTouchTest, SliderPercentFromDragAndFromCode) {
  kv::RefPtr<kv::Layout> root = kv::Layout::create();
  root->setContentSize({640, 1136});
  ui->addWidget(root.get());
  kv::RefPtr<kv::Slider> slider = kv::Slider::create();
  slider->setBarTexture(solidTexture(400, 20, {90, 90, 90, 255}).get());
  slider->setProgressBarTexture(solidTexture(400, 20, {0, 150, 255, 255}).get());
  slider->setSlidBallTextures(solidTexture(40, 40, {255, 255, 255, 255}).get(), nullptr, nullptr);
  slider->setAnchorPoint({0, 0.5f});
  slider->setPosition(100, 300);  // bar 100..500 x 290..310
  root->addChild(slider.get());
  EXPECT_EQ(slider->getContentSize(), kv::Size(400, 20));
  std::vector<int> changes;
  slider->addEventListener([&](kv::Slider* s, kv::SliderEventType type) {
    EXPECT_EQ(type, kv::SliderEventType::PercentChanged);
    changes.push_back(s->getPercent());
  });

  down(300, 300);  // the middle
  EXPECT_EQ(slider->getPercent(), 50);
  move(400, 330);  // off the bar vertically still drags
  EXPECT_EQ(slider->getPercent(), 75);
  move(700, 330);  // beyond the end: clamped
  EXPECT_EQ(slider->getPercent(), 100);
  move(701, 330);  // no change, no event
  up(701, 330);
  EXPECT_EQ(changes, (std::vector<int>{50, 75, 100}));

  // From code: no event, clamped.
  changes.clear();
  slider->setPercent(30);
  slider->setPercent(-5);
  EXPECT_EQ(slider->getPercent(), 0);
  slider->setPercent(130);
  EXPECT_EQ(slider->getPercent(), 100);
  EXPECT_TRUE(changes.empty());

  // The thumb sits on the bar at the percent and takes touches where it pokes out.
  slider->setPercent(25);
  EXPECT_EQ(slider->getThumbCenter(), kv::Vec2(100, 10));
  EXPECT_EQ(ui->widgetAt({200, 318}), slider.get());
  EXPECT_EQ(ui->widgetAt({400, 318}), nullptr);
}

}  // namespace
}  // namespace kvtest
