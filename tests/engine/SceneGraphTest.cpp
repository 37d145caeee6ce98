/*
 * Checks node geometry and tree behaviour by comparing converted points, child orders and
 * reference counts with values worked out by hand or, for kept transforms, with a second tree
 * built the same way. Nodes come from box() where their size matters; hits() and expectNear() then
 * judge points after conversion between local and world space. Most tests hang their nodes on the
 * scene supplied by the fixture, and joining it is also what makes a node run.
 */
#include <cmath>
#include <utility>

#include "EngineTestSupport.h"
#include "engine/scene/Node.h"

using kv::Node;
using kv::RefPtr;
using kv::Vec2;

namespace {

class SceneGraphTest : public kvtest::EngineTest {};

RefPtr<Node> box(float w, float h) {
  auto n = Node::create();
  n->setContentSize({w, h});
  return n;
}

// Tests the point in the node's own space, where even a turned or mirrored node is an upright
// rectangle from (0, 0) to its content size. The comparisons are strict, so a point exactly on an
// edge is not a hit.
bool hits(Node* n, Vec2 world) {
  Vec2 p = n->convertToNodeSpace(world);
  return p.x > 0 && p.y > 0 && p.x < n->getContentSize().width && p.y < n->getContentSize().height;
}

// The tolerance absorbs float rounding from rotations; the x and y labels tell which coordinate
// failed.
void expectNear(Vec2 a, Vec2 b) {
  EXPECT_NEAR(a.x, b.x, 1e-3) << "x";
  EXPECT_NEAR(a.y, b.y, 1e-3) << "y";
}

TEST_F(SceneGraphTest, TransformsPlaceAnchorRotateScaleAndMirror) {
  struct Case {
    const char* what;
    Vec2 anchor;
    float rotation, sx, sy;
    Vec2 local, world;
  };
  // Node of 100 x 50 at (200, 300).
  const Case cases[] = {
      {"plain, anchor bottom-left", {0, 0}, 0, 1, 1, {10, 20}, {210, 320}},
      {"centre anchor", {0.5f, 0.5f}, 0, 1, 1, {50, 25}, {200, 300}},
      {"90 degrees clockwise", {0, 0}, 90, 1, 1, {10, 0}, {200, 290}},
      {"scaled twice", {0, 0}, 0, 2, 2, {10, 20}, {220, 340}},
      {"mirrored about the centre", {0.5f, 0.5f}, 0, -1, 1, {60, 25}, {190, 300}},
  };
  // The anchor is a fraction of the size and lands on the position. In the mirrored case it is
  // local (50, 25); local x 60 lies 10 to its right, becomes -10 after the flip, and ends at 200 -
  // 10 = 190. Both directions are checked, so the inverse must agree with the forward transform.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto n = box(100, 50);
    n->setPosition(200, 300);
    n->setAnchorPoint(c.anchor);
    n->setRotation(c.rotation);
    n->setScaleX(c.sx);
    n->setScaleY(c.sy);
    scene->addChild(n);
    expectNear(n->convertToWorldSpace(c.local), c.world);
    expectNear(n->convertToNodeSpace(c.world), c.local);
  }
}

TEST_F(SceneGraphTest, NestedHitTestFollowsRotationScaleAndMirror) {
  // A canvas at scale 0.8 holding an item turned 45 degrees and mirrored.
  auto canvas = box(800, 800);
  // With no anchor set the canvas scales about its bottom-left corner, so (400, 400) goes to (320,
  // 320).
  canvas->setScale(0.8f);
  scene->addChild(canvas);
  auto item = box(200, 100);
  item->setAnchorPoint({0.5f, 0.5f});
  item->setPosition(400, 400);
  item->setRotation(45);
  item->setScaleX(-1);
  canvas->addChild(item);

  Vec2 centre = canvas->convertToWorldSpace({400, 400});
  expectNear(centre, {320, 320});
  EXPECT_TRUE(hits(item, centre));
  // Along the rotated long axis the item reaches ~100 canvas units from its centre...
  float d = 90 * 0.8f / std::sqrt(2.0f);
  // Each offset is 90 canvas units, or 72 world units, along a diagonal: d is 72 / sqrt(2), about
  // 50.9. Clockwise rotation by 45 degrees points the long axis right and down, hence +d, -d; 90
  // is within the half length of 100 but beyond the half height of 50.
  EXPECT_TRUE(hits(item, {centre.x + d, centre.y - d}));
  EXPECT_TRUE(hits(item, {centre.x - d, centre.y + d}));
  // ...but across it only 50: the bounding box corner is not a hit.
  EXPECT_FALSE(hits(item, {centre.x + d, centre.y + d}));
  // Mirroring flips the local x axis.
  Vec2 local = item->convertToNodeSpace(canvas->convertToWorldSpace({400 + 70.7f, 400 - 70.7f}));
  // The point lies 100 units along the turned axis from the centre, which would be local x 200
  // without the mirror and is 0 with it. The tolerance covers 70.7 standing in for 100 / sqrt(2).
  EXPECT_NEAR(local.x, 0.0f, 1.0f);
}

TEST_F(SceneGraphTest, LayersKeepTheirCornerAtThePositionAndPivotOnTheAnchor) {
  auto layer = box(640, 1136);
  layer->setIgnoreAnchorPointForPosition(true);
  layer->setAnchorPoint({0, 1});
  layer->setPosition(0, 0);
  scene->addChild(layer);
  expectNear(layer->convertToWorldSpace({0, 0}), {0, 0});
  // Scaled about its top-left corner.
  layer->setScale(0.5f);
  // The anchor (0, 1) is the pivot at local (0, 1136), so that point stays put. The bottom-right
  // corner moves halfway towards it: x is 640 / 2 = 320 and y is 1136 - 1136 / 2 = 568.
  expectNear(layer->convertToWorldSpace({0, 1136}), {0, 1136});
  expectNear(layer->convertToWorldSpace({640, 0}), {320, 568});
}

TEST_F(SceneGraphTest, ChildrenSortByZOrderThenOrderOfAdding) {
  auto parent = Node::create();
  const int zs[] = {3, 1, 3, 0, 1, 3};
  std::vector<Node*> added;
  for (int i = 0; i < 6; ++i) {
    auto c = Node::create();
    c->setTag(i);
    parent->addChild(c, zs[i]);
    // The raw pointer stays valid because the parent holds its own reference after c goes out of
    // scope.
    added.push_back(c.get());
  }
  std::vector<int> order;
  for (auto& c : parent->getChildren())
    order.push_back(c->getTag());
  // Tag 3 has z 0, tags 1 and 4 share z 1, and tags 0, 2 and 5 share z 3; equal values keep the
  // order of adding.
  EXPECT_EQ(order, (std::vector<int>{3, 1, 4, 0, 2, 5}));
  // Changing one z-order keeps the others' relative order.
  added[0]->setLocalZOrder(1);
  order.clear();
  for (auto& c : parent->getChildren())
    order.push_back(c->getTag());
  // Tag 0 joins the z 1 group ahead of 1 and 4 because it was added before them: ties follow the
  // order of adding, not the time of the z change.
  EXPECT_EQ(order, (std::vector<int>{3, 0, 1, 4, 2, 5}));
}

TEST_F(SceneGraphTest, TreeOperationsAndRunningState) {
  auto parent = Node::create();
  auto child = Node::create();
  child->setName("kid");
  parent->addChild(child, 0, 7);
  EXPECT_FALSE(child->isRunning());
  scene->addChild(parent);
  EXPECT_TRUE(child->isRunning());
  EXPECT_EQ(parent->getChildByTag(7), child.get());
  EXPECT_EQ(parent->getChildByName("kid"), child.get());
  EXPECT_EQ(parent->getChildByTag(8), nullptr);
  EXPECT_EQ(parent->getChildByName("none"), nullptr);
  // One reference is the local variable, the other the parent's; removal gives back only the
  // parent's.
  EXPECT_EQ(child->referenceCount(), 2);
  parent->removeChildByTag(7);
  EXPECT_FALSE(child->isRunning());
  EXPECT_EQ(child->getParent(), nullptr);
  EXPECT_EQ(child->referenceCount(), 1);
  // The parent is still in the scene, so the child joins a running tree again and
  // removeAllChildren has to stop it.
  parent->addChild(child);
  parent->addChild(Node::create());
  parent->removeAllChildren();
  EXPECT_EQ(parent->getChildrenCount(), 0u);
  EXPECT_FALSE(child->isRunning());
}

// Transforms are kept between uses: after any change to a node or an ancestor (each geometry
// setter, a move to another parent, removal) a descendant's world transform and hit test must
// follow at once. Each case changes a three-level chain, already asked once, and compares the
// leaf with a chain built afresh in the final geometry.
TEST_F(SceneGraphTest, KeptTransformsFollowEveryChangeOfTheChain) {
  // The middle node's rotation and the leaf's centre anchor make errors in the order of combining
  // transforms show up in the result.
  struct Chain {
    RefPtr<Node> top = box(400, 300), middle = box(200, 100), leaf = box(50, 40);
    Chain() {
      middle->setPosition(30, 40);
      middle->setRotation(20);
      leaf->setPosition(10, 5);
      leaf->setAnchorPoint({0.5f, 0.5f});
      top->addChild(middle);
      middle->addChild(leaf);
    }
  };
  using Change = void (*)(Chain&);
  const std::pair<const char*, Change> cases[] = {
      {"top moved", [](Chain& c) { c.top->setPosition(100, -20); }},
      {"top turned", [](Chain& c) { c.top->setRotation(-35); }},
      {"top scaled", [](Chain& c) { c.top->setScale(0.8f); }},
      {"top mirrored", [](Chain& c) { c.top->setScaleX(-1.5f); }},
      {"top anchored",
       [](Chain& c) {
         c.top->setAnchorPoint({0.5f, 0.5f});
         c.top->setRotation(10);
       }},
      {"top resized",
       [](Chain& c) {
         // The anchor is needed for the size to matter: with anchor (0, 0) a resize would leave
         // the transform unchanged. At (1, 1) the pivot moves from (400, 300) to (80, 60).
         c.top->setAnchorPoint({1, 1});
         c.top->setContentSize({80, 60});
       }},
      {"middle ignores its anchor",
       [](Chain& c) {
         c.middle->setAnchorPoint({0.5f, 0.5f});
         c.middle->setIgnoreAnchorPointForPosition(true);
       }},
      {"middle scaled in y", [](Chain& c) { c.middle->setScaleY(2); }},
      {"leaf turned", [](Chain& c) { c.leaf->setRotation(90); }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    // Both chains start equal and get the same change, but only live has been asked before it. A
    // stale transform in live therefore shows as a difference from fresh.
    Chain live, fresh;
    const Vec2 probe(37, 81);
    live.leaf->convertToNodeSpace(probe);  // fills the kept transforms
    change(live);
    change(fresh);
    expectNear(live.leaf->convertToNodeSpace(probe), fresh.leaf->convertToNodeSpace(probe));
    expectNear(live.leaf->convertToWorldSpace({3, 4}), fresh.leaf->convertToWorldSpace({3, 4}));
  }

  // Moved under another parent, and taken out of the tree.
  Chain live;
  auto other = box(10, 10);
  other->setPosition(500, 500);
  const Vec2 before = live.leaf->convertToWorldSpace({0, 0});
  // The leaf is added while middle still holds it, so its world transform must now go through
  // other alone. Its own corner is at (10 - 25, 5 - 20) = (-15, -15), which other places at (485,
  // 485).
  other->addChild(live.leaf);
  expectNear(live.leaf->convertToWorldSpace({0, 0}),
             other->convertToWorldSpace(live.leaf->nodeToParentTransform().apply({0, 0})));
  other->removeChild(live.leaf);
  // Without a parent, the node's own transform is its whole world transform.
  expectNear(live.leaf->convertToWorldSpace({0, 0}),
             live.leaf->nodeToParentTransform().apply({0, 0}));
  live.middle->addChild(live.leaf);
  // The leaf's own geometry never changed, so returning to middle must restore the first result.
  expectNear(live.leaf->convertToWorldSpace({0, 0}), before);
}

TEST_F(SceneGraphTest, BoundingBoxOfARotatedNode) {
  auto n = box(100, 100);
  n->setAnchorPoint({0.5f, 0.5f});
  n->setPosition(50, 50);
  n->setRotation(45);
  kv::Rect r = n->getBoundingBox();
  // A square of side 100 turned by 45 degrees spans its diagonal, 100 * sqrt(2) = 141.42, and
  // stays centred on the anchor at 50.
  EXPECT_NEAR(r.size.width, 141.42f, 0.01f);
  EXPECT_NEAR(r.midX(), 50.0f, 0.01f);
}

}  // namespace
