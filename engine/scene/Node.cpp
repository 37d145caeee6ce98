#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Action.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace kv {

RefPtr<Node> Node::create() {
  return RefPtr<Node>(new Node());
}

Node::Node() = default;

Node::~Node() {
  for (auto& child : m_children) {
    // A child held elsewhere outlives this node, so its back pointer is cleared and its cached
    // world matrix, built on this parent, is dropped.
    child->m_parent = nullptr;
    child->worldTransformChanged();
  }
  // Timers, actions and touch registrations point at this node without owning it.
  if (Director* d = Director::existingInstance()) {
    d->getScheduler().unscheduleAll(this);
    d->getActionManager().removeAll(this);
    d->getTouchDispatcher().removeAllFor(this);
  }
}

// ---------------------------------------------------------------- geometry

void Node::markForRedraw() const {
  if (m_visible) markForRedrawInParent();
}

// A change below a hidden node shows nothing (a closed menu's animated buttons); showing the
// node again asks for the frame.
void Node::markForRedrawInParent() const {
  if (!m_running) return;
  // Cheap when a frame is wanted already (during a touch, an animation): no walk up the tree.
  Director* director = Director::existingInstance();
  if (!director || director->isFrameWanted()) return;
  for (const Node* n = m_parent; n; n = n->m_parent)
    if (!n->m_visible) return;
  director->requestFrame();
}

void Node::localTransformChanged() {
  markForRedraw();
  m_localDirty = true;
  worldTransformChanged();
}

void Node::worldTransformChanged() {
  m_worldDirty = true;
  m_inverseDirty = true;
  // A child already dirty is skipped with its whole subtree. This holds because computing a node's
  // world matrix first computes its ancestors': a clean node has no dirty ancestor, so below a
  // dirty one everything is dirty.
  for (auto& child : m_children)
    if (!child->m_worldDirty) child->worldTransformChanged();
}

void Node::setPosition(Vec2 p) {
  if (p == m_position) return;
  m_position = p;
  localTransformChanged();
}

void Node::setAnchorPoint(Vec2 a) {
  if (a == m_anchor) return;
  m_anchor = a;
  localTransformChanged();
}

Vec2 Node::getAnchorPointInPoints() const {
  // Pending content can change the size, so it is built first. Anchor (0.5, 0.5) on a 200 x 100
  // node gives (100, 50).
  refreshContent();
  return {m_anchor.x * m_contentSize.width, m_anchor.y * m_contentSize.height};
}

void Node::setContentSize(Size s) {
  if (s.width == m_contentSize.width && s.height == m_contentSize.height) return;
  m_contentSize = s;
  localTransformChanged();
}

void Node::setScale(float s) {
  if (s == m_scaleX && s == m_scaleY) return;
  m_scaleX = m_scaleY = s;
  localTransformChanged();
}
void Node::setScaleX(float s) {
  if (s == m_scaleX) return;
  m_scaleX = s;
  localTransformChanged();
}
void Node::setScaleY(float s) {
  if (s == m_scaleY) return;
  m_scaleY = s;
  localTransformChanged();
}
void Node::setRotation(float degrees) {
  if (degrees == m_rotation) return;
  m_rotation = degrees;
  localTransformChanged();
}
void Node::setIgnoreAnchorPointForPosition(bool ignore) {
  if (ignore == m_ignoreAnchor) return;
  m_ignoreAnchor = ignore;
  localTransformChanged();
}

void Node::setVisible(bool v) {
  if (v == m_visible) return;
  m_visible = v;
  markForRedrawInParent();
}

void Node::setLocalZOrder(int z) {
  if (z == m_zOrder) return;
  m_zOrder = z;
  markForRedraw();
  if (m_parent) m_parent->m_childrenDirty = true;
}

// ---------------------------------------------------------------- tree

void Node::addChild(Node* child) {
  addChild(child, child ? child->m_zOrder : 0);
}

void Node::addChild(Node* child, int zOrder) {
  addChild(child, zOrder, child ? child->m_tag : -1);
}

void Node::addChild(Node* child, int zOrder, int tag) {
  if (!child || child == this) return;
  // Leaving the old parent may drop the last other reference to the child.
  RefPtr<Node> keep(child);
  if (child->m_parent) child->removeFromParent();
  child->m_parent = this;
  child->m_zOrder = zOrder;
  child->m_tag = tag;
  // Arrival numbers grow with each add and break ties between equal z orders, so a child added
  // again goes behind its equals in the list and is drawn over them.
  child->m_arrival = m_nextArrival++;
  child->worldTransformChanged();
  keepChildrenForWalk();
  m_children.push_back(keep);
  m_childrenDirty = true;
  // Entering comes last, when the child is linked and listed, so its onEnter can use its parent or
  // even remove itself.
  if (m_running) child->onEnter();
}

void Node::removeChild(Node* child) {
  if (!child || child->m_parent != this) return;
  auto it = std::find_if(m_children.begin(), m_children.end(),
                         [child](const RefPtr<Node>& c) { return c.get() == child; });
  if (it == m_children.end()) return;
  // Keeps the child alive while it leaves, even when the last owner is this vector.
  RefPtr<Node> keep(*it);
  // The child exits while its parent pointer is still set, so onExit can reach the parent.
  if (child->m_running) child->onExit();
  child->m_parent = nullptr;
  child->worldTransformChanged();
  keepChildrenForWalk();
  // onExit may have changed the list: find the child again.
  it = std::find_if(m_children.begin(), m_children.end(),
                    [child](const RefPtr<Node>& c) { return c.get() == child; });
  if (it != m_children.end()) m_children.erase(it);
}

void Node::removeChildByTag(int tag) {
  if (Node* child = getChildByTag(tag)) removeChild(child);
}

void Node::removeAllChildren() {
  keepChildrenForWalk();
  std::vector<RefPtr<Node>> old;
  // The list is emptied before the exits run, so children added by an onExit land in the new list
  // and stay. A sibling removed by an onExit is no longer found there, and this loop still makes
  // it exit.
  old.swap(m_children);
  for (auto& child : old) {
    if (child->m_running) child->onExit();
    child->m_parent = nullptr;
    child->worldTransformChanged();
  }
}

void Node::removeFromParent() {
  if (m_parent) m_parent->removeChild(this);
}

Node* Node::getChildByTag(int tag) const {
  // With repeated tags the first in the current list order wins; the list is not sorted for this.
  for (auto& child : m_children)
    if (child->m_tag == tag) return child.get();
  return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
  for (auto& child : m_children)
    if (child->m_name == name) return child.get();
  return nullptr;
}

void Node::keepChildrenForWalk() {
  // Copies the list on the first change during a draw walk, so walks that change nothing pay
  // nothing. Call it before anything that adds, removes or reorders children.
  if (m_walks > 0 && !m_walkCopy)
    m_walkCopy = std::make_unique<std::vector<RefPtr<Node>>>(m_children);
}

void Node::sortChildrenIfNeeded() {
  if (!m_childrenDirty) return;
  keepChildrenForWalk();
  std::stable_sort(m_children.begin(), m_children.end(),
                   [](const RefPtr<Node>& a, const RefPtr<Node>& b) {
                     // Lower z comes first, then earlier arrival: (z 0, arrival 7), (z -1, arrival
                     // 9), (z 0, arrival 3) sorts to arrivals 9, 3, 7.
                     if (a->m_zOrder != b->m_zOrder) return a->m_zOrder < b->m_zOrder;
                     return a->m_arrival < b->m_arrival;
                   });
  m_childrenDirty = false;
}

const std::vector<RefPtr<Node>>& Node::getChildren() {
  sortChildrenIfNeeded();
  // This is the live list, not a copy: adding or removing children while looping over it
  // invalidates the loop.
  return m_children;
}

// ---------------------------------------------------------------- transforms

const AffineTransform& Node::nodeToParentTransform() const {
  // Comes before the dirty check, because building content can change the size and so mark this
  // matrix dirty.
  refreshContent();
  if (!m_localDirty) return m_local;
  // parent <- translate(position) * rotate * scale * translate(-anchor); a node that ignores its
  // anchor for position keeps its bottom-left at the position and pivots about the anchor.
  Vec2 anchor = getAnchorPointInPoints();
  float x = m_position.x, y = m_position.y;
  if (m_ignoreAnchor) {
    x += anchor.x;
    y += anchor.y;
  }
  float rad = degreesToRadians(m_rotation);
  float cs = std::cos(rad), sn = std::sin(rad);
  // Clockwise rotation on screen with y up.
  AffineTransform t{cs * m_scaleX, -sn * m_scaleX, sn * m_scaleY, cs * m_scaleY, x, y};
  // Moves the origin so that the anchor lands on (x, y). A 640 x 1136 node at (0, 0) that ignores
  // its centre anchor has x = 320: at scale 1, tx = 320 - 320 = 0, and at scale 2, tx = 320 - 640
  // = -320, so it grows evenly about its centre.
  t.tx -= t.a * anchor.x + t.c * anchor.y;
  t.ty -= t.b * anchor.x + t.d * anchor.y;
  m_local = t;
  m_localDirty = false;
  return m_local;
}

const AffineTransform& Node::nodeToWorldTransform() const {
  // Lazily built content (a label's text) sets its size when asked: ask the whole chain first,
  // so that a pending change marks what it moves before the cached value is used.
  for (const Node* p = this; p; p = p->m_parent)
    p->refreshContent();
  if (!m_worldDirty) return m_world;
  // The recursion stops at the first ancestor whose matrix is still clean.
  m_world = m_parent ? m_parent->nodeToWorldTransform() * nodeToParentTransform()
                     : nodeToParentTransform();
  m_worldDirty = false;
  return m_world;
}

const AffineTransform& Node::worldToNodeTransform() const {
  const AffineTransform& world = nodeToWorldTransform();
  // The inverse has its own flag, so it is computed only for nodes that are asked for it.
  if (m_inverseDirty) {
    m_worldInverse = world.inverse();
    m_inverseDirty = false;
  }
  return m_worldInverse;
}

Vec2 Node::convertToNodeSpace(Vec2 world) const {
  return worldToNodeTransform().apply(world);
}

Vec2 Node::convertToWorldSpace(Vec2 local) const {
  return nodeToWorldTransform().apply(local);
}

Rect Node::getBoundingBox() const {
  refreshContent();
  AffineTransform t = nodeToParentTransform();
  // The box is in the parent's space. All four corners are needed because rotation can make any of
  // them the extreme: a 100 x 50 node turned by 90 degrees gives a box 50 wide and 100 high.
  Vec2 corners[4] = {t.apply({0, 0}), t.apply({m_contentSize.width, 0}),
                     t.apply({0, m_contentSize.height}),
                     t.apply({m_contentSize.width, m_contentSize.height})};
  float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (auto& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

// ---------------------------------------------------------------- lifecycle

void Node::onEnter() {
  m_running = true;
  markForRedraw();
  // A child may remove siblings from its onEnter: walk a copy.
  std::vector<RefPtr<Node>> children = m_children;
  for (auto& child : children)
    if (child->m_parent == this && !child->m_running) child->onEnter();
}

void Node::onExit() {
  markForRedraw();
  std::vector<RefPtr<Node>> children = m_children;
  for (auto& child : children)
    if (child->m_parent == this && child->m_running) child->onExit();
  m_running = false;
}

// ---------------------------------------------------------------- timers and actions

void Node::schedule(TimerCallback cb, float interval, const std::string& key) {
  // The last argument tells a repeating timer (true) from a single call (false). The timer is
  // filed under this node and the key, which unschedule and the destructor use to find it.
  Director::getInstance()->getScheduler().schedule(this, key, std::move(cb), interval, true);
}

void Node::scheduleOnce(TimerCallback cb, float delay, const std::string& key) {
  Director::getInstance()->getScheduler().schedule(this, key, std::move(cb), delay, false);
}

void Node::unschedule(const std::string& key) {
  Director::getInstance()->getScheduler().unschedule(this, key);
}

void Node::unscheduleAllCallbacks() {
  Director::getInstance()->getScheduler().unscheduleAll(this);
}

bool Node::isScheduled(const std::string& key) const {
  return Director::getInstance()->getScheduler().isScheduled(this, key);
}

void Node::runAction(Action* action) {
  if (action) Director::getInstance()->getActionManager().add(this, action);
}

void Node::stopAllActions() {
  Director::getInstance()->getActionManager().removeAll(this);
}

size_t Node::getNumberOfRunningActions() const {
  return Director::getInstance()->getActionManager().count(this);
}

// ---------------------------------------------------------------- drawing

void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
  // An invisible node hides its whole subtree, and its children's own visibility is not looked at.
  if (!m_visible) return;
  // Built from the matrix handed down, not from the cached world matrix, so a caller can draw the
  // tree under another transform.
  const AffineTransform world = parentToWorld * nodeToParentTransform();
  sortChildrenIfNeeded();
  // A draw step may add or remove children: the walk then goes on over the list as it began
  // (keepChildrenForWalk), and the child being visited is held alive.
  auto walk = [&](auto childAt, size_t count) {
    // Children with negative z are drawn before the node and the rest after it: z values -1, 0, 2
    // give -1, the node itself, 0, 2. The index carries on from the first loop to the second.
    size_t i = 0;
    for (; i < count; ++i) {
      RefPtr<Node> child = childAt(i);
      if (child->m_zOrder >= 0) break;
      if (!isChildOutOfView(*child)) child->visit(renderer, world);
    }
    draw(renderer, world);
    for (; i < count; ++i) {
      RefPtr<Node> child = childAt(i);
      if (!isChildOutOfView(*child)) child->visit(renderer, world);
    }
  };
  if (m_walks > 0) {
    // A walk inside a walk of this node (a draw step drawing its own tree again) uses a copy.
    const std::vector<RefPtr<Node>> children = m_children;
    walk([&](size_t i) { return children[i]; }, children.size());
    return;
  }
  // While this is above zero, changes to the list first save m_walkCopy. The indexes and the count
  // taken at the start then stay valid, and children added during the walk wait for the next
  // visit.
  ++m_walks;
  walk([this](size_t i) { return m_walkCopy ? (*m_walkCopy)[i] : m_children[i]; },
       m_children.size());
  if (--m_walks == 0) m_walkCopy.reset();
}

void Node::draw(Renderer&, const AffineTransform&) {}

}  // namespace kv
