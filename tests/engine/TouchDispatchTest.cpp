/*
 * Feeds touches and the back key in and compares the log of what receivers heard. Most tests go
 * through the director, which turns frame pixels counted from the top into world points counted
 * from the bottom, and Recorder layers or plain handlers write down the events. The last test
 * drives a dispatcher directly with an owner that is no node. One-by-one receivers are asked
 * first, in rising priority, and a touch one of them swallows does not reach the all-at-once
 * receivers.
 */
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/input/Touch.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/input/TouchOwner.h"
#include "engine/scene/Layer.h"

namespace {

class TouchDispatchTest : public kvtest::EngineTest {
 protected:
  kv::TouchDispatcher& dispatcher() { return director->getTouchDispatcher(); }
  std::vector<std::string> events;
};

// A layer that records what reaches it and takes touches in the lower half when asked.
class Recorder : public kv::Layer {
 public:
  // The name prefixes each log entry; takeLowerHalf decides only the answer to onTouchBegan, not
  // what gets logged.
  Recorder(std::string name, std::vector<std::string>& log, bool takeLowerHalf)
      : m_name(std::move(name)), m_log(log), m_take(takeLowerHalf) {}
  bool onTouchBegan(kv::Touch* t) override {
    // 568 is half of the 1136 point height, in world coordinates with y upwards. Frame y 1000
    // gives world y 136 and is taken; frame y 100 gives 1036 and is declined.
    bool take = m_take && t->getLocation().y < 568;
    m_log.push_back(m_name + " began " + std::to_string(t->getId()) + (take ? " took" : ""));
    return take;
  }
  void onTouchMoved(kv::Touch* t) override {
    m_log.push_back(m_name + " moved " + std::to_string(t->getId()));
  }
  void onTouchEnded(kv::Touch* t) override {
    m_log.push_back(m_name + " ended " + std::to_string(t->getId()));
  }
  void onTouchesBegan(const std::vector<kv::Touch*>& ts) override { record("began", ts); }
  void onTouchesMoved(const std::vector<kv::Touch*>& ts) override { record("moved", ts); }
  void onTouchesEnded(const std::vector<kv::Touch*>& ts) override { record("ended", ts); }
  void onBackKey() override { m_log.push_back(m_name + " back"); }

 private:
  // Writes one entry per call with the ids run together, so fingers 0 and 1 in one set read "01".
  void record(const char* what, const std::vector<kv::Touch*>& ts) {
    std::string ids;
    for (auto* t : ts)
      ids += std::to_string(t->getId());
    m_log.push_back(m_name + " set " + what + " " + ids);
  }
  std::string m_name;
  std::vector<std::string>& m_log;
  bool m_take;
};

// The scene keeps the layer after adding it, so callers may ignore the returned reference.
kv::RefPtr<Recorder> addRecorder(kv::Scene* scene, const std::string& name,
                                 std::vector<std::string>& log, bool oneByOne, int priority,
                                 bool take = true) {
  kv::RefPtr<Recorder> r(new Recorder(name, log, take));
  r->setTouchMode(oneByOne ? kv::Layer::TouchMode::OneByOne : kv::Layer::TouchMode::AllAtOnce);
  r->setTouchPriority(priority);
  r->setTouchEnabled(true);
  scene->addChild(r);
  return r;
}

TEST_F(TouchDispatchTest, PrioritiesSwallowingAndWhatReachesMultiTouchReceivers) {
  // Added out of priority order on purpose of the check: "late" comes before "widgets" here but is
  // asked after it, 0 before 5. The canvas has the lowest number, -1, yet as an all-at-once
  // receiver it still waits for the one-by-one ones.
  addRecorder(scene, "canvas", events, false, -1);
  addRecorder(scene, "late", events, true, 5, false);
  addRecorder(scene, "widgets", events, true, 0);

  // Lower half (frame y > 568 from the top): the widget layer takes and swallows it.
  director->handleTouchDown(0, 100, 1000);
  director->handleTouchesMove({0}, {{110, 1000}});
  director->handleTouchUp(0, 110, 1000);
  EXPECT_EQ(events, (std::vector<std::string>{"widgets began 0 took", "widgets moved 0",
                                              "widgets ended 0"}));
  events.clear();

  // Upper half: nobody takes it; the later one-by-one handler is asked; the canvas gets it.
  director->handleTouchDown(0, 100, 100);
  director->handleTouchUp(0, 100, 100);
  // Having declined the touch, widgets and late hear nothing of its end; only the canvas does.
  EXPECT_EQ(events, (std::vector<std::string>{"widgets began 0", "late began 0",
                                              "canvas set began 0", "canvas set ended 0"}));
}

TEST_F(TouchDispatchTest, MovesCarryEveryFingerAndKeepIdsAndStartLocations) {
  std::vector<kv::Touch*> seen;
  std::vector<std::pair<kv::Vec2, kv::Vec2>> locations;  // (start, now) per finger
  auto owner = kv::Node::create();
  scene->addChild(owner);
  kv::AllAtOnceHandlers h;
  h.moved = [&](const std::vector<kv::Touch*>& ts) {
    // Locations are copied out as values, since the Touch objects belong to the dispatcher and
    // change with later events.
    locations.clear();
    for (auto* t : ts)
      locations.push_back({t->getStartLocation(), t->getLocation()});
  };
  h.began = [&](const std::vector<kv::Touch*>& ts) { seen = ts; };
  dispatcher().addAllAtOnce(owner, 0, h);

  director->handleTouchDown(0, 100, 1036);  // world (100, 100)
  // A began set holds only the new finger, even while finger 0 is still down.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]->getId(), 0);
  director->handleTouchDown(1, 300, 836);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]->getId(), 1);
  director->handleTouchesMove({1}, {{320, 836}});
  // Only finger 1 moved, but the set carries both, in the order they went down. Finger 1 started
  // at world y 1136 - 836 = 300 and keeps that start.
  ASSERT_EQ(locations.size(), 2u);
  EXPECT_EQ(locations[0].first, kv::Vec2(100, 100));
  EXPECT_EQ(locations[1].first, kv::Vec2(300, 300));
  EXPECT_EQ(locations[1].second, kv::Vec2(320, 300));
  EXPECT_EQ(dispatcher().activeTouchCount(), 2u);
  director->handleTouchUp(1, 320, 836);
  director->handleTouchUp(0, 100, 1036);
  EXPECT_EQ(dispatcher().activeTouchCount(), 0u);
}

TEST_F(TouchDispatchTest, FramePixelsMapToDesignPointsOnAnotherFrameSize) {
  director->setFrameSize({320, 480});  // scale 0.5: visible 640 x 960
  EXPECT_EQ(director->getVisibleSize(), kv::Size(640, 960));
  kv::Vec2 world;
  auto owner = kv::Node::create();
  scene->addChild(owner);
  kv::OneByOneHandlers h;
  h.began = [&](kv::Touch* t) {
    world = t->getLocation();
    return true;
  };
  dispatcher().addOneByOne(owner, 0, true, h);
  director->handleTouchDown(0, 10, 20);
  // At scale 0.5 pixel (10, 20) is 20 points from the left and 40 from the top: y = 960 - 40 =
  // 920.
  EXPECT_EQ(world, kv::Vec2(20, 920));
}

TEST_F(TouchDispatchTest, CoveredScreenTakesNoTouchesAndNoBackKey) {
  auto bottom = addRecorder(scene, "bottom", events, true, 0);
  bottom->setKeypadEnabled(true);
  auto top = kv::Scene::create();
  director->pushScene(top);
  frames(1);
  auto topLayer = addRecorder(top, "top", events, true, 0);
  topLayer->setKeypadEnabled(true);
  // Both layers have priority 0 and would take this point, so only the covering keeps "bottom" out
  // of the log.
  director->handleTouchDown(0, 10, 1000);
  director->handleTouchUp(0, 10, 1000);
  director->handleBackKey();
  EXPECT_EQ(events, (std::vector<std::string>{"top began 0 took", "top ended 0", "top back"}));
  events.clear();
  director->popScene();
  frames(1);
  director->handleBackKey();
  // The popped layer is still referenced by topLayer, yet must no longer hear the key.
  EXPECT_EQ(events, (std::vector<std::string>{"bottom back"}));
}

TEST_F(TouchDispatchTest, HandlerMayRemoveItsLayerDuringDispatch) {
  kv::RefPtr<Recorder> r = addRecorder(scene, "gone", events, true, 0);
  kv::Layer* raw = r.get();
  // Leaves the scene's reference as the one holding the layer, so the removal inside the handler
  // can end it in mid-dispatch.
  r.reset();
  auto owner = kv::Node::create();
  scene->addChild(owner);
  kv::OneByOneHandlers h;
  h.began = [&](kv::Touch*) {
    raw->removeFromParent();
    // Returning false lets the touch go on to later receivers; the removed layer at priority 0
    // would be next and must be skipped.
    return false;
  };
  // Priority -5 puts this handler ahead of the layer it removes.
  dispatcher().addOneByOne(owner, -5, false, h);
  director->handleTouchDown(0, 10, 1000);
  director->handleTouchUp(0, 10, 1000);
  EXPECT_TRUE(events.empty());
}

}  // namespace

// The input layer knows its receivers' owners only as TouchOwner: any owner serves, its
// receivers act only while it takes touches, and it stays alive while its own handler runs.
// Like a node, it ends its registrations when it goes.
class SwitchOwner : public kv::TouchOwner {
 public:
  SwitchOwner(kv::TouchDispatcher& dispatcher, bool& ended)
      : m_dispatcher(dispatcher), m_ended(ended) {}
  // Registrations are removed before the flag is set, while the dispatcher reference is still
  // usable; the dispatcher must therefore outlive its owners.
  ~SwitchOwner() override {
    m_dispatcher.removeAllFor(this);
    m_ended = true;
  }
  bool acceptsTouches() const override { return on; }
  bool on = false;

 private:
  kv::TouchDispatcher& m_dispatcher;
  bool& m_ended;
};

TEST(TouchOwnerTest, ReceiversActWhileTheirOwnerTakesTouchesAndKeepItAlive) {
  // Declared before the owner so that it is destroyed after it, as the owner's destructor calls
  // into it.
  kv::TouchDispatcher dispatcher;
  bool ended = false;
  kv::RefPtr<SwitchOwner> owner = kv::makeRef<SwitchOwner>(dispatcher, ended);
  std::vector<std::string> seen;
  kv::OneByOneHandlers handlers;
  handlers.began = [&](kv::Touch* t) {
    seen.push_back("began " + std::to_string(t->getId()));
    return true;
  };
  handlers.ended = [&](kv::Touch* t) {
    owner.reset();  // the last outside reference goes inside the handler
    // The text reads the flag after the reset, so it records whether the owner survived losing its
    // last outside reference.
    seen.push_back(std::string("ended ") + std::to_string(t->getId()) +
                   (ended ? " after its owner" : " with its owner alive"));
  };
  dispatcher.addOneByOne(owner.get(), 0, true, handlers);
  // The ids differ between the two rounds, so an entry with id 1 would show that the switched-off
  // owner was served.
  dispatcher.touchDown(1, kv::Vec2(10, 10));  // owner off: nothing
  dispatcher.touchUp(1, kv::Vec2(10, 10));
  owner->on = true;
  dispatcher.touchDown(2, kv::Vec2(10, 10));
  dispatcher.touchUp(2, kv::Vec2(10, 10));
  EXPECT_EQ(seen, (std::vector<std::string>{"began 2", "ended 2 with its owner alive"}));
  EXPECT_TRUE(ended);  // and released once the handler returned
}
