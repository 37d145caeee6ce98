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
  for (auto& child : m_children)
    child->m_parent = nullptr;
  // Timers, actions and touch registrations point at this node without owning it.
  if (Director* d = Director::existingInstance()) {
    d->getScheduler().unscheduleAll(this);
    d->getActionManager().removeAll(this);
    d->getTouchDispatcher().removeAllFor(this);
  }
}

// ---------------------------------------------------------------- geometry

void Node::setPosition(Vec2 p) {
  m_position = p;
}

void Node::setAnchorPoint(Vec2 a) {
  m_anchor = a;
}

Vec2 Node::getAnchorPointInPoints() const {
  refreshContent();
  return {m_anchor.x * m_contentSize.width, m_anchor.y * m_contentSize.height};
}

void Node::setContentSize(Size s) {
  m_contentSize = s;
}

void Node::setScale(float s) {
  m_scaleX = m_scaleY = s;
}
void Node::setScaleX(float s) {
  m_scaleX = s;
}
void Node::setScaleY(float s) {
  m_scaleY = s;
}
void Node::setRotation(float degrees) {
  m_rotation = degrees;
}
void Node::setIgnoreAnchorPointForPosition(bool ignore) {
  m_ignoreAnchor = ignore;
}

void Node::setLocalZOrder(int z) {
  if (z == m_zOrder) return;
  m_zOrder = z;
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
  RefPtr<Node> keep(child);
  if (child->m_parent) child->removeFromParent();
  child->m_parent = this;
  child->m_zOrder = zOrder;
  child->m_tag = tag;
  child->m_arrival = m_nextArrival++;
  m_children.push_back(keep);
  m_childrenDirty = true;
  if (m_running) child->onEnter();
}

void Node::removeChild(Node* child) {
  if (!child || child->m_parent != this) return;
  auto it = std::find_if(m_children.begin(), m_children.end(),
                         [child](const RefPtr<Node>& c) { return c.get() == child; });
  if (it == m_children.end()) return;
  // Keeps the child alive while it leaves, even when the last owner is this vector.
  RefPtr<Node> keep(*it);
  if (child->m_running) child->onExit();
  child->m_parent = nullptr;
  m_children.erase(it);
}

void Node::removeChildByTag(int tag) {
  if (Node* child = getChildByTag(tag)) removeChild(child);
}

void Node::removeAllChildren() {
  std::vector<RefPtr<Node>> old;
  old.swap(m_children);
  for (auto& child : old) {
    if (child->m_running) child->onExit();
    child->m_parent = nullptr;
  }
}

void Node::removeFromParent() {
  if (m_parent) m_parent->removeChild(this);
}

Node* Node::getChildByTag(int tag) const {
  for (auto& child : m_children)
    if (child->m_tag == tag) return child.get();
  return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
  for (auto& child : m_children)
    if (child->m_name == name) return child.get();
  return nullptr;
}

void Node::sortChildrenIfNeeded() {
  if (!m_childrenDirty) return;
  std::stable_sort(m_children.begin(), m_children.end(),
                   [](const RefPtr<Node>& a, const RefPtr<Node>& b) {
                     if (a->m_zOrder != b->m_zOrder) return a->m_zOrder < b->m_zOrder;
                     return a->m_arrival < b->m_arrival;
                   });
  m_childrenDirty = false;
}

const std::vector<RefPtr<Node>>& Node::getChildren() {
  sortChildrenIfNeeded();
  return m_children;
}

// ---------------------------------------------------------------- transforms

AffineTransform Node::nodeToParentTransform() const {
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
  t.tx -= t.a * anchor.x + t.c * anchor.y;
  t.ty -= t.b * anchor.x + t.d * anchor.y;
  return t;
}

AffineTransform Node::nodeToWorldTransform() const {
  AffineTransform t = nodeToParentTransform();
  for (const Node* p = m_parent; p; p = p->m_parent)
    t = p->nodeToParentTransform() * t;
  return t;
}

AffineTransform Node::worldToNodeTransform() const {
  return nodeToWorldTransform().inverse();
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
  // A child may remove siblings from its onEnter: walk a copy.
  std::vector<RefPtr<Node>> children = m_children;
  for (auto& child : children)
    if (child->m_parent == this && !child->m_running) child->onEnter();
}

void Node::onExit() {
  std::vector<RefPtr<Node>> children = m_children;
  for (auto& child : children)
    if (child->m_parent == this && child->m_running) child->onExit();
  m_running = false;
}

// ---------------------------------------------------------------- timers and actions

void Node::schedule(TimerCallback cb, float interval, const std::string& key) {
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
  if (!m_visible) return;
  AffineTransform world = parentToWorld * nodeToParentTransform();
  sortChildrenIfNeeded();
  // Children may be removed by a draw step; keep them alive for the walk.
  std::vector<RefPtr<Node>> children = m_children;
  size_t i = 0;
  for (; i < children.size() && children[i]->m_zOrder < 0; ++i)
    children[i]->visit(renderer, world);
  draw(renderer, world);
  for (; i < children.size(); ++i)
    children[i]->visit(renderer, world);
}

void Node::draw(Renderer&, const AffineTransform&) {}

}  // namespace kv
