// Frames on demand: the director draws only when something asks for a frame (a node whose look
// changes, a posted task, a touch, a scene change, the host), and the loop reports how long it
// may sleep. Counted with the director's drawn-frame counter on a headless frame.
#include <gtest/gtest.h>

#include <functional>

#include "RenderTestSupport.h"
#include "engine/scene/Action.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

namespace kvtest {
namespace {

using kv::RefPtr;
using kv::Sprite;
using kv::Texture2D;

// These tests make one change to a running scene, step the loop, and compare the director's
// drawn-frame count with a baseline. The fixture puts a white sprite in the scene and lets the
// loop come to rest, so whatever is drawn afterwards comes from the test's own change. A test that
// adds more nodes or timers has to settle again before it counts. Alongside the count,
// secondsUntilWork shows whether the loop would sleep, wait for a timer or go straight on.
constexpr int kSide = 20;
constexpr double kStep = kv::VirtualClock::kFrameStep;

class FramesOnDemandTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // A skip inside the base SetUp only leaves that function, so without this check the lines
    // below would use a scene and director that may not have been set up.
    if (IsSkipped()) return;
    auto pixels = solidPixels(kSide, kSide, kWhite);
    texture = Texture2D::createWithRGBA(pixels.data(), kSide, kSide);
    sprite = Sprite::createWithTexture(texture.get());
    sprite->setPosition(100, 100);
    scene->addChild(sprite.get());
    settle();
  }
  // Runs the loop until it rests; the frames it drew on the way do not count.
  void settle() {
    // The baseline is read after the steps; read before them, it would charge the setup's own
    // frames to the test.
    frames(3);
    drawnBefore = director->getDrawnFrameCount();
  }
  unsigned long drawnSince() const { return director->getDrawnFrameCount() - drawnBefore; }

  RefPtr<Texture2D> texture;
  RefPtr<Sprite> sprite;
  unsigned long drawnBefore = 0;
};

TEST_F(FramesOnDemandTest, AScreenAtRestDrawsNothingAndSleepsWithoutLimit) {
  const unsigned long steps = director->getFrameCount();
  frames(120);
  EXPECT_EQ(drawnSince(), 0u);
  // getFrameCount counts steps of the loop, drawn or not, while getDrawnFrameCount counts only
  // those that drew.
  EXPECT_EQ(director->getFrameCount(), steps + 120) << "time goes on all the same";
  EXPECT_EQ(director->secondsUntilWork(), kv::Director::kNoWork);
}

TEST_F(FramesOnDemandTest, EachKindOfChangeDrawsOneFrame) {
  const struct {
    const char* name;
    std::function<void(Sprite&, kv::Label&)> change;
  } cases[] = {
      {"position", [](Sprite& s, kv::Label&) { s.setPosition(120, 100); }},
      {"scale", [](Sprite& s, kv::Label&) { s.setScale(2); }},
      {"rotation", [](Sprite& s, kv::Label&) { s.setRotation(30); }},
      {"hidden", [](Sprite& s, kv::Label&) { s.setVisible(false); }},
      {"z-order", [](Sprite& s, kv::Label&) { s.setLocalZOrder(5); }},
      {"colour",
       [](Sprite& s, kv::Label&) {
         s.setColor(kv::Color3B{10, 20, 30});
       }},
      {"opacity", [](Sprite& s, kv::Label&) { s.setOpacity(100); }},
      {"texture", [](Sprite& s, kv::Label&) { s.setTexture(nullptr); }},
      {"text", [](Sprite&, kv::Label& l) { l.setString("b"); }},
      {"child added",
       [this](Sprite& s, kv::Label&) {
         s.addChild(Sprite::createWithTexture(texture.get()).get());
       }},
      {"child removed", [](Sprite&, kv::Label& l) { l.removeFromParent(); }},
      {"posted task", [this](Sprite&, kv::Label&) { director->post([] {}); }},
      {"touch", [this](Sprite&, kv::Label&) { director->handleTouchDown(0, 5, 5); }},
      {"host asks", [this](Sprite&, kv::Label&) { director->requestFrame(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh sprite and label, so a change such as hiding or removing one cannot
    // affect the next case.
    RefPtr<Sprite> target = Sprite::createWithTexture(texture.get());
    RefPtr<kv::Label> label = kv::Label::create("a", "", 20);
    scene->addChild(target.get());
    scene->addChild(label.get());
    settle();
    c.change(*target, *label);
    // Ten steps, not one: a change that kept on asking for frames would give a count above 1.
    frames(10);
    EXPECT_EQ(drawnSince(), 1u);
    // Removing nodes may itself ask for a frame; the settle of the next case takes it out of the
    // count.
    target->removeFromParent();
    label->removeFromParent();
  }
}

// What a hidden node or a node below one does cannot show; showing it again draws.
TEST_F(FramesOnDemandTest, ChangesBelowAHiddenNodeDrawNothingUntilItShows) {
  RefPtr<Sprite> child = Sprite::createWithTexture(texture.get());
  sprite->addChild(child.get());
  sprite->setVisible(false);
  settle();
  // The child's own visible flag is still set here; only its parent is hidden.
  child->setPosition(30, 30);
  child->setColor(kv::Color3B{1, 2, 3});
  sprite->setColor(kv::Color3B{1, 2, 3});
  frames(10);
  EXPECT_EQ(drawnSince(), 0u);
  sprite->setVisible(true);
  frames(10);
  EXPECT_EQ(drawnSince(), 1u);
}

TEST_F(FramesOnDemandTest, SettingTheSameValueAgainDrawsNothing) {
  // These are the values the sprite already has: the position and texture come from SetUp, the
  // rest are untouched.
  sprite->setPosition(100, 100);
  sprite->setScale(1);
  sprite->setRotation(0);
  sprite->setVisible(true);
  sprite->setColor(sprite->getColor());
  sprite->setTexture(texture.get());
  frames(10);
  EXPECT_EQ(drawnSince(), 0u);
}

TEST_F(FramesOnDemandTest, NodesOutsideTheRunningSceneDrawNothing) {
  RefPtr<Sprite> loose = Sprite::createWithTexture(texture.get());
  loose->setPosition(10, 10);
  loose->setColor(kv::Color3B{1, 2, 3});
  frames(10);
  EXPECT_EQ(drawnSince(), 0u);
}

TEST_F(FramesOnDemandTest, ATimerCostsOnlyTheFramesInWhichItChangesSomething) {
  // A check every 0.1 s that changes nothing: the loop wakes for it and draws nothing.
  int checks = 0;
  sprite->schedule([&](float) { ++checks; }, 0.1f, "check");
  frames(1);
  // One step of the 0.1 s interval has gone by, so the rest of it is what the loop may sleep.
  EXPECT_NEAR(director->secondsUntilWork(), 0.1 - kStep, 1e-4);
  frames(59);
  // With 60 steps to a second, ten checks fall due; asking for nine leaves room for rounding at
  // the last one.
  EXPECT_GE(checks, 9);
  EXPECT_EQ(drawnSince(), 0u);
  // An animation of 0.3 s frames: three frames a second.
  sprite->schedule([&](float) { sprite->setPositionX(sprite->getPositionX() + 1); }, 0.3f,
                   "animation");
  // The three settling steps use up 0.05 s of the first interval. Ticks then fall about 0.25, 0.55
  // and 0.85 s into the 60 counted steps, and the next would come at 1.15 s, so exactly three are
  // drawn. The 0.1 s check is still running and adds none.
  settle();
  frames(60);
  EXPECT_EQ(drawnSince(), 3u);
}

TEST_F(FramesOnDemandTest, AnActionDrawsEveryFrameUntilItEnds) {
  sprite->runAction(kv::MoveTo::create(0.5f, kv::Vec2(200, 100)));
  EXPECT_EQ(director->secondsUntilWork(), 0);
  frames(60);
  // Half a second is 30 steps; the range allows for the step that starts the action and the one
  // that ends it.
  EXPECT_GE(drawnSince(), 29u);
  EXPECT_LE(drawnSince(), 32u);
  EXPECT_EQ(director->secondsUntilWork(), kv::Director::kNoWork);
}

TEST_F(FramesOnDemandTest, TheDrawnFrameShowsTheChange) {
  sprite->setColor(kv::Color3B{0, 0, 255});
  frames(1);
  EXPECT_EQ(drawnSince(), 1u);
  // White texels times a blue tint give blue, read at the sprite's position.
  kv::Image shown = renderer().readPixels();
  EXPECT_RGB_NEAR(pixelAt(shown, 100, 100), kBlue, 2);
}

TEST_F(FramesOnDemandTest, APostWakesTheView) {
  // Being static, the counter needs no capture and still exists if the handler is called after the
  // test body has ended. It is reset below because it keeps its value when the test is repeated in
  // one process.
  static int wakes = 0;
  wakes = 0;
  director->getTaskQueue().setWakeHandler([] { ++wakes; });
  director->post([] {});
  // No step is run in between, so the wake has to come from the post itself.
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(director->secondsUntilWork(), 0) << "a waiting task is work";
}

}  // namespace
}  // namespace kvtest
