/*
 * Steps node timers and actions through whole frames of 1/60 s and checks how often callbacks ran
 * and where nodes ended up. Timers belong to nodes and advance only while their node runs, so each
 * test first adds its node to the scene. Callbacks write to locals by reference, which therefore
 * have to outlive the last frames() call that can fire them.
 */
#include "EngineTestSupport.h"
#include "engine/scene/Action.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scheduler.h"

namespace {

class SchedulerTest : public kvtest::EngineTest {};

TEST_F(SchedulerTest, OneShotFiresOnceAfterItsDelay) {
  auto n = kv::Node::create();
  scene->addChild(n);
  int fired = 0;
  n->scheduleOnce([&](float) { ++fired; }, 0.1f, "once");
  frames(5);
  EXPECT_EQ(fired, 0);
  frames(1);  // 6 frames of 1/60 s = 0.1 s
  EXPECT_EQ(fired, 1);
  frames(30);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(n->isScheduled("once"));
}

TEST_F(SchedulerTest, RepeatingTimerAndUnschedule) {
  auto n = kv::Node::create();
  scene->addChild(n);
  int fired = 0;
  n->schedule([&](float) { ++fired; }, 0.5f, "tick");
  frames(180);  // 3 s
  EXPECT_EQ(fired, 6);
  n->unschedule("tick");
  frames(60);
  EXPECT_EQ(fired, 6);
}

TEST_F(SchedulerTest, TimerOfANodeThatIsNotRunningWaits) {
  auto n = kv::Node::create();
  scene->addChild(n);
  int fired = 0;
  n->scheduleOnce([&](float) { ++fired; }, 3.0f, "reset");
  frames(60);
  // The screen gets covered: its nodes stop running.
  auto cover = kv::Scene::create();
  director->pushScene(cover);
  // These 5 s would exceed the 3 s delay if a stopped node's timer kept counting.
  frames(300);
  EXPECT_EQ(fired, 0);
  director->popScene();
  // The 60 frames before the cover count: 60 + 119 = 179, one short of the 180 that make 3 s.
  frames(119);
  EXPECT_EQ(fired, 0);
  frames(2);
  EXPECT_EQ(fired, 1);
}

TEST_F(SchedulerTest, CallbackMayRemoveItsOwnNodeAndScheduleAgain) {
  auto n = kv::Node::create();
  scene->addChild(n);
  kv::Node* raw = n.get();
  int fired = 0;
  n->scheduleOnce(
      [&](float) {
        ++fired;
        raw->scheduleOnce([&](float) { ++fired; }, 0.1f, "again");
      },
      0.0f, "first");
  // From here only the scene keeps the node alive, so raw is valid until the "bye" callback
  // removes it.
  n.reset();
  frames(1);
  EXPECT_EQ(fired, 1);
  frames(7);
  EXPECT_EQ(fired, 2);
  raw->scheduleOnce([&](float) { raw->removeFromParent(); }, 0.0f, "bye");
  frames(2);  // the node is gone and its timers with it; no use after free
  EXPECT_EQ(director->getScheduler().count(), 0u);
}

TEST_F(SchedulerTest, MoveToThenEndCallback) {
  auto n = kv::Node::create();
  scene->addChild(n);
  n->setPosition(0, 0);
  bool ended = false;
  n->runAction(kv::Sequence::create(
      {kv::MoveTo::create(0.5f, {300, 60}), kv::CallFunc::create([&] { ended = true; })}));
  // 15 frames are 0.25 s, half of the move, hence (150, 30).
  frames(15);
  EXPECT_NEAR(n->getPositionX(), 150.0f, 0.5f);
  EXPECT_NEAR(n->getPositionY(), 30.0f, 0.5f);
  EXPECT_FALSE(ended);
  frames(15);
  EXPECT_NEAR(n->getPositionX(), 300.0f, 1e-3);
  EXPECT_TRUE(ended);
  EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

}  // namespace
