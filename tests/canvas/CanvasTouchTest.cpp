// The canvas driven through the engine's real touch dispatch: touches in frame pixels go in,
// selection, positions, turns and scales come out.
#include <cmath>

#include "CanvasTestSupport.h"

namespace kvtest {
namespace {

using kv::Vec2;

// Follows one finger through press, move and lift, checking after each step which effects have
// happened by then: selection at the press, position during the move, popup at the lift.
TEST_F(CanvasTest, TouchDownWithNothingSelectedSelectsAtOnceAndDragMoves) {
  ZuSprite* item = addDeco("a", 100, 100, {400, 400}, 2);
  ASSERT_TRUE(item);
  ASSERT_EQ(item->getLocalZOrder(), 1);
  down(0, world({400, 400}));
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, item->getID());
  EXPECT_EQ(ZuRenderManager::SEL_ITEM_ZODER, 1);
  EXPECT_TRUE(item->isSelected());
  // Selecting reports the item's brightness to the slider exactly once; a new item has 0.
  ASSERT_EQ(listener.progress.size(), 1u);
  EXPECT_FLOAT_EQ(listener.progress[0], 0);
  // The finger travels 40 by 80 points, which is 50 by 100 canvas units at scale 0.8.
  move(0, world({450, 500}));
  EXPECT_EQ(item->getPosition(), Vec2(450, 500));
  // Still no popup while the finger is down; it comes with the lift.
  EXPECT_EQ(listener.popups, 0);
  up(0, world({450, 500}));
  EXPECT_EQ(listener.popups, 1);
  EXPECT_TRUE(item->isSelected()) << "a drag keeps the selection";
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, item->getID());
}

TEST_F(CanvasTest, TouchBandEdges) {
  // Tall enough to lie under every tested height.
  ZuSprite* item = addDeco("tall", 100, 1400, {400, 400}, 2);
  ASSERT_TRUE(item);
  struct Case {
    float worldY;
    bool handled;
  };
  // Both limits belong to the band: 100 and 900 are handled, 99 and 901 are not. The heights are
  // world points, not canvas units.
  const Case cases[] = {{50, false}, {99, false},  {100, true}, {500, true},
                        {900, true}, {901, false}, {950, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.worldY);
    // The selection lives in two places, the static SEL_ITEM and each item's own flag, so a clean
    // start has to clear both.
    ZuRenderManager::SEL_ITEM = -1;
    canvas->allDisableBox();
    listener.popups = 0;
    down(0, {320, c.worldY});
    EXPECT_EQ(ZuRenderManager::SEL_ITEM, c.handled ? item->getID() : -1);
    up(0, {320, c.worldY});
    EXPECT_EQ(listener.popups, c.handled ? 1 : 0);
  }
}

// The boxes span x 350 to 450, 370 to 470 and 390 to 490. Between the two of equal category the
// one added later wins; the one with the higher z wins although it was added first.
TEST_F(CanvasTest, OverlapTakesTheUpperItem) {
  ZuSprite* high = addDeco("high", 100, 100, {400, 400}, 6);  // z 7, added first
  ZuSprite* first = addDeco("first", 100, 100, {420, 400}, 5);
  ZuSprite* later = addDeco("later", 100, 100, {440, 400}, 5);
  ASSERT_TRUE(high && first && later);
  down(0, world({460, 400}));  // first and later overlap here, high does not reach
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, later->getID());
  up(0, world({460, 400}));
  // Cleared so that the second press makes a fresh choice instead of finding an item already
  // selected.
  ZuRenderManager::SEL_ITEM = -1;
  canvas->allDisableBox();
  down(0, world({420, 400}));  // all three overlap
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, high->getID());
  up(0, world({420, 400}));
}

TEST_F(CanvasTest, UntouchableItemsAreNeverSelectedByTouch) {
  ZuSprite* floor = addDeco("floor", 200, 200, {400, 300}, 7);
  ASSERT_TRUE(floor);
  EXPECT_FALSE(floor->isTouchEnable());
  // Items of category 7 are placed at y 300 whatever centre is asked for, so this tap does hit the
  // item and is refused for its touch flag, not for missing it.
  tap(world({400, 300}));
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, -1);
  EXPECT_FALSE(floor->isSelected());
}

TEST_F(CanvasTest, DoubleTapOnAFace) {
  // Only a tap on a face that was selected before the finger went down is a second tap: the
  // touch-down that selects the face does not make its own lift one.
  struct Case {
    const char* name;
    bool otherSelectedFirst;
    int taps;
    size_t popUps;
  };
  // The first tap only selects, and each further one opens the chooser once: three taps give two
  // popups. A selection on another item does not change that count.
  const Case cases[] = {{"nothing selected, one tap", false, 1, 0},
                        {"nothing selected, two taps", false, 2, 1},
                        {"nothing selected, three taps", false, 3, 2},
                        {"other item selected, one tap", true, 1, 0},
                        {"other item selected, two taps", true, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    canvas->addItemBody((root / "empty").string(), 1);  // a clean canvas: nothing but faces
    // Loops over a copy, since delItem changes the canvas's own list. The copied references also
    // keep each sprite alive until its turn.
    for (auto& item : std::vector<kv::RefPtr<ZuSprite>>(canvas->getItems()))
      canvas->delItem(item->getID());
    ZuSprite* other = addDeco("other", 100, 100, {150, 150}, 2);
    canvas->addFace(pkg("main_face.png"), {500, 500});
    ZuSprite* face = newest();
    // Adding a face leaves it selected. Without this reset the first tap would already count as
    // the second one.
    ZuRenderManager::SEL_ITEM = -1;
    canvas->allDisableBox();
    listener.facePopUps.clear();
    if (c.otherSelectedFirst) {
      tap(world({150, 150}));
      ASSERT_EQ(ZuRenderManager::SEL_ITEM, other->getID());
    }
    for (int i = 0; i < c.taps; ++i)
      tap(world({500, 500}));
    ASSERT_EQ(listener.facePopUps.size(), c.popUps);
    for (auto& p : listener.facePopUps) {
      EXPECT_EQ(p.id, face->getID());
      EXPECT_EQ(p.faceNo, "1");
      EXPECT_EQ(p.flag, 0);
    }
    EXPECT_EQ(ZuRenderManager::SEL_ITEM, face->getID());
    EXPECT_EQ(ZuRenderManager::SEL_ITEM_ZODER, 4);
    EXPECT_TRUE(face->isSelected());
    EXPECT_FALSE(other->isSelected());
  }
}

// However still it was held, a finger that was down together with another is no tap when it
// lifts: a pinch on a selected face never opens the face chooser, whichever finger stays put.
TEST_F(CanvasTest, FingersOfATwoFingerTouchAreNeverTaps) {
  struct Case {
    const char* name;
    bool faceSelectedFirst;
    bool firstFingerStill;  // else the second finger stays where it went down
    bool firstLiftsFirst;
  };
  // The cases vary which finger stays put and which lifts first, because a finger that never moved
  // looks like a tap when judged by distance alone. The last case lets the pinch's own press
  // select the face.
  const Case cases[] = {{"selected, first finger still, second lifts first", true, true, false},
                        {"selected, first finger still, first lifts first", true, true, true},
                        {"selected, second finger still", true, false, false},
                        {"nothing selected, first finger still", false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& item : std::vector<kv::RefPtr<ZuSprite>>(canvas->getItems()))
      canvas->delItem(item->getID());
    canvas->addFace(pkg("main_face.png"), {400, 500});
    ZuSprite* face = newest();
    if (!c.faceSelectedFirst) {
      ZuRenderManager::SEL_ITEM = -1;
      canvas->allDisableBox();
    }
    listener.facePopUps.clear();
    const Vec2 still = world({400, 500});
    const Vec2 b0 = world({450, 500}), b1 = world({550, 500});
    down(0, still);
    down(1, b0);
    if (c.firstFingerStill) {
      // The first move of a pair is only recorded; the second one, to b1, is what acts as a pinch.
      move2(still, b0);
      move2(still, b1);
    } else {
      // Here the first finger wanders off while the second stays at b0, so it is the second finger
      // that could be taken for a tap.
      move2(world({300, 500}), b0);
      move2(world({250, 500}), b0);
    }
    const Vec2 firstEnd = c.firstFingerStill ? still : world({250, 500});
    if (c.firstLiftsFirst) {
      up(0, firstEnd);
      // This branch assumes that the second finger ended at b1, which holds because
      // firstLiftsFirst is only combined with firstFingerStill. A case with a moving first finger
      // would have to lift at b0.
      up(1, b1);
    } else {
      up(1, c.firstFingerStill ? b1 : b0);
      up(0, firstEnd);
    }
    EXPECT_TRUE(listener.facePopUps.empty());
    EXPECT_EQ(ZuRenderManager::SEL_ITEM, face->getID()) << "a pinch keeps the selection";
    // The next tap is judged on its own again.
    tap(still);
    // One tap is enough because the face stayed selected. It also shows that the mark left by the
    // two-finger touch is gone once both fingers are up.
    EXPECT_EQ(listener.facePopUps.size(), 1u);
  }
}

TEST_F(CanvasTest, TapClearsTheSelectionADragDoesNot) {
  struct Case {
    float distance;  // screen points the finger travels on empty canvas
    bool stillSelected;
  };
  // The limit is 10 points: 9.9 is still a tap and clears the selection, 10 is a drag and keeps
  // it.
  const Case cases[] = {{0, false}, {9, false}, {9.9f, false}, {10, true}, {30, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    // Multiplying by ten keeps 9 and 9.9 apart in the folder name, which a plain cast to int would
    // not.
    ZuSprite* item = addDeco("sel" + std::to_string(int(c.distance * 10)), 100, 100, {400, 400}, 2);
    tap(world({400, 400}));
    ASSERT_EQ(ZuRenderManager::SEL_ITEM, item->getID());
    // In world points this is (80, 720): inside the band and well away from the item, which spans
    // 350 to 450 canvas units both ways.
    Vec2 start = world({100, 700});
    // The distance is added in points, not canvas units. The 9 point case is 11.25 units, so a
    // limit of 10 measured in units would fail it.
    drag(start, start + Vec2(c.distance, 0));
    EXPECT_EQ(ZuRenderManager::SEL_ITEM, c.stillSelected ? item->getID() : -1);
    EXPECT_EQ(item->isSelected(), c.stillSelected);
    canvas->delItem(item->getID());
  }
}

TEST_F(CanvasTest, SelectedItemIsDraggedFromAnywhereInTheBand) {
  ZuSprite* item = addDeco("a", 100, 100, {400, 400}, 2);
  tap(world({400, 400}));
  ASSERT_EQ(ZuRenderManager::SEL_ITEM, item->getID());
  down(0, world({100, 100}));
  // The item moves by the finger's travel, 50 by 100 units, and does not jump to the finger.
  move(0, world({150, 200}));
  EXPECT_EQ(item->getPosition(), Vec2(450, 500));
  up(0, world({150, 200}));
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, item->getID());
}

TEST_F(CanvasTest, DragSlidesAlongTheBounds) {
  canvas->setHeightSurplus(100);  // lower bound -180 - 100 = -280
  struct Case {
    const char* name;
    Vec2 from, to;  // canvas units; the item starts at (400, 400)
    Vec2 expected;
  };
  // The bounds apply to the item's target, not to the finger, and x and y are judged separately.
  // They are exclusive: x 0 and 800 are refused and 5 is allowed; y 400 + 600 = 1000 is refused
  // and 995 allowed; 400 - 680 = -280 is refused and -275 allowed. Presses start away from the
  // item where needed, because y 1000 is world 960, outside the touch band.
  const Case cases[] = {
      {"inside", {400, 400}, {500, 600}, {500, 600}},
      {"right edge keeps x", {400, 400}, {800, 600}, {400, 600}},
      {"left edge keeps x", {400, 400}, {0, 600}, {400, 600}},
      {"just inside the left edge", {400, 400}, {5, 600}, {5, 600}},
      {"top bound keeps y", {400, 0}, {500, 600}, {500, 400}},
      {"just below the top bound", {400, 0}, {500, 595}, {500, 995}},
      {"bottom bound with the surplus keeps y", {400, 800}, {500, 120}, {500, 400}},
      {"just above the bottom bound", {400, 800}, {500, 125}, {500, -275}},
      {"both out stays", {400, 0}, {800, 600}, {400, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZuSprite* item = addDeco("b", 100, 100, {400, 400}, 2);
    tap(world({400, 400}));
    ASSERT_EQ(ZuRenderManager::SEL_ITEM, item->getID());
    down(0, world(c.from));
    move(0, world(c.to));
    // Exact comparison works because touches are rounded to whole canvas units, and the table
    // keeps to multiples of 5, which the 0.8 scale maps cleanly.
    EXPECT_EQ(item->getPosition(), c.expected);
    up(0, world(c.to));
    canvas->delItem(item->getID());
    ZuRenderManager::SEL_ITEM = -1;
  }
}

TEST_F(CanvasTest, HeightSurplusReachesItemsAlreadyPlaced) {
  ZuSprite* item = addDeco("a", 100, 100, {400, 400}, 2);
  // Set after the item was placed, unlike in the test above, so the new bound has to reach
  // existing items as well.
  canvas->setHeightSurplus(100);
  tap(world({400, 400}));
  down(0, world({400, 800}));
  move(0, world({400, 125}));  // -275: inside only with the surplus
  EXPECT_EQ(item->getPosition(), Vec2(400, -275));
  up(0, world({400, 125}));
}

TEST_F(CanvasTest, PinchScalesByTheBoundingBoxWidthWithAFloor) {
  struct Case {
    const char* name;
    float from, to;  // finger distance, world points
    float scale;
  };
  // The change in finger distance is divided by the box width of 100 and added to the scale: 80 to
  // 180 gives 1 + 100/100 = 2, not the ratio 2.25. From 200 to 10 the sum would be -0.9, so the
  // floor of 0.2 applies.
  const Case cases[] = {{"grows by the box width", 80, 180, 2.0f},
                        {"no change", 80, 80, 1.0f},
                        {"shrinks", 120, 70, 0.5f},
                        {"floor", 200, 10, 0.2f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZuSprite* item = addDeco("p", 100, 100, {400, 400}, 2);
    ZuRenderManager::SEL_ITEM = -1;
    Vec2 a = world({400, 400});
    // The first finger rests on the item's centre, so its press selects the item that the pinch
    // then changes.
    pinch(a, a + Vec2(c.from, 0), a, a + Vec2(c.to, 0));
    EXPECT_NEAR(item->getItemScale(), c.scale, 1e-4);
    EXPECT_NEAR(item->getScaleX(), c.scale, 1e-4);
    EXPECT_NEAR(item->getScaleY(), c.scale, 1e-4);
    EXPECT_NEAR(item->getRotation(), 0, 1e-4);
    canvas->delItem(item->getID());
  }
}

TEST_F(CanvasTest, FirstTwoFingerMoveOnlyRecords) {
  ZuSprite* item = addDeco("p", 100, 100, {400, 400}, 2);
  Vec2 a = world({400, 400});
  down(0, a);
  down(1, a + Vec2(80, 0));
  // If this move acted, it would both scale and turn the item, since distance and angle change
  // together.
  move2(a, a + Vec2(180, 40));
  EXPECT_FLOAT_EQ(item->getItemScale(), 1);
  EXPECT_FLOAT_EQ(item->getRotation(), 0);
  EXPECT_EQ(item->getTouchState(), 2);
}

TEST_F(CanvasTest, ThirtyDegreeTurnOfTheFingersTurnsTheItemCounterClockwise) {
  ZuSprite* item = addDeco("r", 200, 100, {400, 400}, 2);
  Vec2 a = world({400, 400});
  const float rad = kv::degreesToRadians(30);
  // The second finger moves on a circle of radius 100 around the first, so the distance stays the
  // same and the scale has to remain 1.
  pinch(a, a + Vec2(100, 0), a, a + Vec2(100 * std::cos(rad), 100 * std::sin(rad)));
  EXPECT_NEAR(item->getItemRotation(), -30, 1e-3);
  EXPECT_NEAR(item->getRotation(), -30, 1e-3);  // the engine counts clockwise
  EXPECT_NEAR(item->getItemScale(), 1, 1e-3);
  // On screen the item's own x axis now points 30 degrees above the horizontal.
  kv::AffineTransform m = item->nodeToWorldTransform();
  // Subtracting the mapped origin removes the item's position, and an even scale does not affect
  // the angle, so only the turn is left.
  Vec2 axis = m.apply({1, 0}) - m.apply({0, 0});
  EXPECT_NEAR(kv::radiansToDegrees(std::atan2(axis.y, axis.x)), 30, 1e-3);
}

TEST_F(CanvasTest, FingerLeftAfterAPinchDragsOnFromWhereTheItemIs) {
  ZuSprite* item = addDeco("p", 100, 100, {400, 400}, 2);
  Vec2 a = world({400, 400});
  down(0, a);
  down(1, a + Vec2(80, 0));
  // The only move of the pair, so it is merely recorded: the item keeps its size and is still at
  // (400, 400) when one finger lifts.
  move2(a, a + Vec2(60, 0));
  up(1, a + Vec2(60, 0));  // moved 20 points: not a tap, the item stays selected
  ASSERT_TRUE(item->isSelected());
  ASSERT_EQ(ZuRenderManager::SEL_ITEM, item->getID());
  // The finger left behind drags by its own movement (40 points are 50 canvas units).
  move(0, a + Vec2(40, 40));
  EXPECT_EQ(item->getPosition(), Vec2(450, 450));
  up(0, a + Vec2(40, 40));
  // Lifted and put down again, the finger drags as ever.
  drag(a + Vec2(40, 40), a + Vec2(80, 80));
  // Another 40 points each way add 50 units to the 450 reached before, so nothing from the pinch
  // is counted again.
  EXPECT_EQ(item->getPosition(), Vec2(500, 500));
}

TEST_F(CanvasTest, TwoFingerMovesCountAnywhereButOnlyAsAPair) {
  ZuSprite* item = addDeco("p", 100, 100, {400, 400}, 2);
  ZuSprite* other = addDeco("o", 100, 100, {150, 150}, 5);
  Vec2 a = world({400, 400});
  down(0, a);             // selects the item
  down(1, {a.x, 950});    // above the band: the began is ignored
  move2(a, {a.x, 950});   // records
  // The distance grows from 470 to 570 points, and 100 over the box width of 100 doubles the item.
  // Moves of a pair are therefore not held to the band, unlike a press.
  move2(a, {a.x, 1050});  // 100 points further apart, both fingers far from the band
  EXPECT_NEAR(item->getItemScale(), 2.0f, 1e-4);
  EXPECT_NEAR(item->getItemRotation(), 0, 1e-4);
  EXPECT_FLOAT_EQ(other->getItemScale(), 1) << "only the selected item turns and scales";
  EXPECT_FLOAT_EQ(other->getScaleX(), 1);
  // A third finger: moves carrying three touches are ignored.
  down(2, world({600, 600}));
  // Sent to the director directly because the move helpers carry two fingers at most; the director
  // expects frame pixels, hence frame(). Finger 1 moves 50 points further, which would grow the
  // item if the move counted.
  director->handleTouchesMove({0, 1, 2}, {frame(a), frame({a.x, 1100}), frame(world({650, 600}))});
  EXPECT_NEAR(item->getItemScale(), 2.0f, 1e-4);
  up(2, world({650, 600}));
  up(1, {a.x, 1100});
  up(0, a);
}

TEST_F(CanvasTest, OnlyMoveItemIgnoresPinchAndMirrorButDrags) {
  // A default face differs from one placed with addFace: it can only be moved, is not selected on
  // arrival and has no brightness shader.
  canvas->addDefaultFace({400, 400}, "1");
  ZuSprite* face = newest();
  ASSERT_TRUE(face);
  EXPECT_TRUE(face->isOnlyMove());
  EXPECT_FALSE(face->isSelected());
  EXPECT_FALSE(face->hasShader());
  Vec2 a = world({400, 400});
  pinch(a, a + Vec2(80, 0), a, a + Vec2(200, 60));
  EXPECT_FLOAT_EQ(face->getScaleX(), 1);
  EXPECT_FLOAT_EQ(face->getRotation(), 0);
  canvas->reverseItem(face->getID());
  EXPECT_FLOAT_EQ(face->getScaleX(), 1);
  // A reverse of 1 means not mirrored, so the refused mirror left neither the scale nor this flag
  // changed.
  EXPECT_EQ(face->getReverse(), 1);
  ZuRenderManager::SEL_ITEM = -1;
  canvas->allDisableBox();
  drag(a, world({500, 300}));
  EXPECT_EQ(face->getPosition(), Vec2(500, 300));
}

TEST_F(CanvasTest, MirroringTwiceRestoresTheLook) {
  ZuSprite* item = addDeco("m", 100, 100, {400, 400}, 2);
  Vec2 a = world({400, 400});
  pinch(a, a + Vec2(80, 0), a, a + Vec2(130, 0));  // scale 1.5
  ASSERT_NEAR(item->getItemScale(), 1.5f, 1e-4);
  ZuRenderManager::SEL_ITEM = -1;
  canvas->allDisableBox();
  kv::LogCapture log;
  canvas->reverseItem(item->getID());
  EXPECT_TRUE(log.contains("reverseItem"));
  EXPECT_NEAR(item->getScaleX(), -1.5f, 1e-4);
  EXPECT_NEAR(item->getScaleY(), 1.5f, 1e-4);
  // Mirroring also selects the item, although the selection was cleared just before.
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, item->getID());
  EXPECT_TRUE(item->isSelected());
  // Pinching a mirrored item keeps it mirrored; its box is now 150 canvas units wide.
  pinch(a, a + Vec2(80, 0), a, a + Vec2(130, 0));
  // The finger distance grows by 50 again, but the box is now 150 wide, so the step is a third and
  // the scale becomes about 1.833. The sign of the x scale does not enter the sum.
  const float grown = 1.5f + 50.0f / 150.0f;
  EXPECT_NEAR(item->getScaleX(), -grown, 1e-4);
  canvas->reverseItem(item->getID());
  EXPECT_NEAR(item->getScaleX(), grown, 1e-4);
  EXPECT_NEAR(item->getScaleY(), grown, 1e-4);
  EXPECT_EQ(item->getReverse(), 1);
}

TEST_F(CanvasTest, BrightnessPercentMapping) {
  canvas->addFace(pkg("main_face.png"), {400, 400});
  ZuSprite* face = newest();
  struct Case {
    int percent;
    float brightness;
  };
  // Brightness is percent / 100 - 0.5, so 75 gives 0.25. That case must stay last, because its
  // value is what the slider check below expects.
  for (const Case& c : {Case{0, -0.5f}, Case{50, 0}, Case{100, 0.5f}, Case{75, 0.25f}}) {
    canvas->setBrightness(face->getID(), c.percent);
    EXPECT_NEAR(face->getBrightness(), c.brightness, 1e-6) << c.percent;
  }
  // Selecting reports the brightness back to the slider.
  ZuRenderManager::SEL_ITEM = -1;
  canvas->allDisableBox();
  // Drops reports from earlier selections, so that the value read next can only come from this
  // press.
  listener.progress.clear();
  down(0, world({400, 400}));
  // Has to stop the test when it fails, since back() on an empty vector is undefined.
  ASSERT_FALSE(listener.progress.empty());
  EXPECT_NEAR(listener.progress.back(), 0.25f, 1e-6);
  up(0, world({400, 400}));
}

TEST_F(CanvasTest, IgnoredTouches) {
  ZuSprite* item = addDeco("a", 100, 100, {400, 400}, 2);
  // With touch switched off for the whole canvas, a tap right on an item neither selects it nor
  // raises the popup at the lift.
  canvas->setTouchEnable(false);
  tap(world({400, 400}));
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, -1);
  EXPECT_EQ(listener.popups, 0);
  canvas->setTouchEnable(true);
  // A finger other than the first two does not select.
  down(2, world({400, 400}));
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, -1);
  up(2, world({400, 400}));
  EXPECT_FALSE(item->isSelected());
}

TEST_F(CanvasTest, TouchesMapToCanvasUnitsRoundingEachTermUp) {
  // A fresh canvas sets the shared scale.
  ZuGlobalVal::SCREEN_SCALE = 1;
  kv::RefPtr<ZuRenderManager> other = ZuRenderManager::create();
  ASSERT_TRUE(other);
  EXPECT_FLOAT_EQ(ZuGlobalVal::SCREEN_SCALE, 0.8f);
  EXPECT_FLOAT_EQ(other->getScale(), 0.8f);
  EXPECT_EQ(other->getContentSize(), kv::Size(800, 800));
  EXPECT_EQ(other->getAnchorPoint(), Vec2(0, 0));

  // Panel at (10, 230): 12.5 and 287.5 canvas units, rounded up to 13 and 288. Rounding the
  // difference instead would give another answer in the marked cases.
  other->setPanelOrigin({10, 230});
  struct Case {
    Vec2 world;
    Vec2 canvasUnits;
  };
  // Each term is divided by 0.8 and rounded up before subtracting. For x 10.2 that is 12.75 to 13,
  // minus 13, which is 0; for y 300.48 it is 375.6 to 376, minus 288, which is 88. Points left of
  // or below the panel come out negative.
  const Case cases[] = {
      {{10, 230}, {0, 0}},   {{10.2f, 230.5f}, {0, 1}},    // x: ceil(0.25) would be 1
      {{11, 231}, {1, 1}},   {{330, 300.48f}, {400, 88}},  // y: ceil(88.1) would be 89
      {{0, 0}, {-13, -288}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.world.x << "," << c.world.y);
    EXPECT_EQ(other->toCanvasUnits(c.world), c.canvasUnits);
  }
}

TEST_F(CanvasTest, ItemIdsComeFromTheSharedCounter) {
  // The counter is static and runs on across canvases and tests, so ids can only be checked
  // relative to its current value.
  int next = ZuGlobalVal::http_count;
  canvas->addDefaultFace({400, 400}, "1");
  canvas->addDefaultFace({200, 400}, "2");
  ASSERT_EQ(canvas->getItems().size(), 2u);
  EXPECT_EQ(canvas->getItems()[0]->getID(), next);
  EXPECT_EQ(canvas->getItems()[1]->getID(), next + 1);
  EXPECT_EQ(ZuGlobalVal::http_count, next + 2);
}

TEST_F(CanvasTest, UnreadablePictureIsLoggedAndNothingPlaced) {
  std::string corrupt = (root / "corrupt.png").string();
  {
    std::FILE* f = std::fopen(corrupt.c_str(), "wb");
    // The bytes begin with the PNG signature, so the file passes for a PNG until its content is
    // decoded. The missing file covers failure at opening.
    std::fputs("\x89PNG\r\n\x1a\nnot really", f);
    // Closing flushes the text to disk, which must happen before the canvas reads the file.
    std::fclose(f);
  }
  int next = ZuGlobalVal::http_count;
  kv::LogCapture log;
  // Keeps the expected errors out of the test output while LogCapture still records them. The
  // setting is global, so it is switched back on below.
  kv::setLogToStderr(false);
  canvas->addFace((root / "missing.png").string(), {400, 400});
  canvas->addFace(corrupt, {400, 400});
  kv::setLogToStderr(true);
  EXPECT_TRUE(canvas->getItems().empty());
  EXPECT_EQ(canvas->getChildrenCount(), 0u);
  // A failed load must not use up an id either, so the counter stands where it was.
  EXPECT_EQ(ZuGlobalVal::http_count, next);
  EXPECT_TRUE(log.contains("missing.png"));
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, -1);
}

}  // namespace
}  // namespace kvtest
