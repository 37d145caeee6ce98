// Node: the element of the scene graph. Position, anchor, size, scale (negative mirrors),
// clockwise rotation, z-order (stable among equals: order of adding), tag and name, visibility,
// the parent/child tree with ownership, node <-> world transforms, enter/exit, timers and actions.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/input/TouchOwner.h"

namespace kv {

class Renderer;
class Action;

class Node : public TouchOwner {
 public:
  static RefPtr<Node> create();
  ~Node() override;

  // ---- geometry
  void setPosition(Vec2 p);
  void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
  void setPositionX(float x) { setPosition(Vec2(x, m_position.y)); }
  void setPositionY(float y) { setPosition(Vec2(m_position.x, y)); }
  Vec2 getPosition() const { return m_position; }
  float getPositionX() const { return m_position.x; }
  float getPositionY() const { return m_position.y; }
  void setAnchorPoint(Vec2 a);
  Vec2 getAnchorPoint() const { return m_anchor; }
  Vec2 getAnchorPointInPoints() const;
  virtual void setContentSize(Size s);
  Size getContentSize() const {
    refreshContent();
    return m_contentSize;
  }
  void setScale(float s);
  void setScaleX(float s);
  void setScaleY(float s);
  float getScale() const { return m_scaleX; }
  float getScaleX() const { return m_scaleX; }
  float getScaleY() const { return m_scaleY; }
  // Degrees, clockwise on screen.
  void setRotation(float degrees);
  float getRotation() const { return m_rotation; }
  // Layers and scenes keep their bottom-left at their position whatever the anchor; the anchor
  // is then only the pivot of rotation and scale.
  void setIgnoreAnchorPointForPosition(bool ignore);
  bool isIgnoreAnchorPointForPosition() const { return m_ignoreAnchor; }
  virtual void setVisible(bool v);
  bool isVisible() const { return m_visible; }
  void setTag(int tag) { m_tag = tag; }
  int getTag() const { return m_tag; }
  void setName(const std::string& name) { m_name = name; }
  const std::string& getName() const { return m_name; }
  void setLocalZOrder(int z);
  int getLocalZOrder() const { return m_zOrder; }
  int getZOrder() const { return m_zOrder; }
  void setUserData(void* data) { m_userData = data; }
  void* getUserData() const { return m_userData; }

  // ---- tree. A parent owns its children. Removing a child during a walk (touch handler,
  // timer) is safe: the child stays alive until the walk is over.
  void addChild(Node* child);
  void addChild(Node* child, int zOrder);
  void addChild(Node* child, int zOrder, int tag);
  void removeChild(Node* child);
  void removeChildByTag(int tag);
  void removeAllChildren();
  void removeFromParent();
  Node* getChildByTag(int tag) const;
  Node* getChildByName(const std::string& name) const;
  // Sorted: z-order, then order of adding.
  const std::vector<RefPtr<Node>>& getChildren();
  size_t getChildrenCount() const { return m_children.size(); }
  Node* getParent() const { return m_parent; }

  // ---- transforms. Kept between frames and touches and made again only after a change of
  // this node or of an ancestor (geometry, parent), so hit tests over many nodes stay cheap.
  const AffineTransform& nodeToParentTransform() const;
  const AffineTransform& nodeToWorldTransform() const;
  const AffineTransform& worldToNodeTransform() const;
  Vec2 convertToNodeSpace(Vec2 world) const;
  Vec2 convertToWorldSpace(Vec2 local) const;
  // Axis-aligned box of the content rectangle, in the parent's space.
  Rect getBoundingBox() const;

  // ---- lifecycle: a node runs while it is part of the running scene's tree.
  virtual void onEnter();
  virtual void onExit();
  bool isRunning() const { return m_running; }
  // Touch receivers registered for this node act while it runs.
  bool acceptsTouches() const override { return m_running; }

  // ---- timers. A timer of a node that is not running waits until it runs again.
  using TimerCallback = std::function<void(float dt)>;
  void schedule(TimerCallback cb, float interval, const std::string& key);
  void scheduleOnce(TimerCallback cb, float delay, const std::string& key);
  void unschedule(const std::string& key);
  void unscheduleAllCallbacks();
  bool isScheduled(const std::string& key) const;

  // ---- actions
  void runAction(Action* action);
  void stopAllActions();
  size_t getNumberOfRunningActions() const;

  // ---- drawing. visit draws the node, then its children, in z-order; draw is the node's own.
  virtual void visit(Renderer& renderer, const AffineTransform& parentToWorld);
  virtual void draw(Renderer& renderer, const AffineTransform& nodeToWorld);

  // What this node draws changed (a texture, a colour, a text, a state): a running node that
  // shows asks the director for a frame. Geometry, visibility and the child list ask by
  // themselves; a node drawing another node's texture is asked for by that node.
  void markForRedraw() const;

 protected:
  Node();
  void sortChildrenIfNeeded();
  // A container that knows a child cannot show (wholly outside a scroll view) says so here:
  // visit() then leaves that child's subtree out.
  virtual bool isChildOutOfView(Node& /*child*/) const { return false; }
  // Nodes whose size follows lazily built content (a label's text) bring it up to date here,
  // so that sizes, anchors and transforms are right before the first draw.
  virtual void updateLazyContent() {}

 private:
  void refreshContent() const { const_cast<Node*>(this)->updateLazyContent(); }
  void markForRedrawInParent() const;
  void localTransformChanged();
  // Marks this node's world transform and those of its descendants out of date. A node whose
  // world transform is out of date has every descendant's out of date too, so the walk stops at
  // the first child already marked.
  void worldTransformChanged();
  // A change of the child list while visit() walks it: the walk goes on over a copy taken
  // before the change, so it visits the children as they were when it began.
  void keepChildrenForWalk();

  Vec2 m_position;
  Vec2 m_anchor;
  Size m_contentSize;
  float m_scaleX = 1, m_scaleY = 1;
  float m_rotation = 0;
  bool m_ignoreAnchor = false;
  bool m_visible = true;
  int m_tag = -1;
  std::string m_name;
  int m_zOrder = 0;
  unsigned m_arrival = 0;      // order of adding, for a stable sort among equal z-orders
  unsigned m_nextArrival = 0;  // next arrival number handed to a child
  void* m_userData = nullptr;
  Node* m_parent = nullptr;
  std::vector<RefPtr<Node>> m_children;
  bool m_childrenDirty = false;
  bool m_running = false;
  mutable AffineTransform m_local;
  mutable AffineTransform m_world;
  mutable AffineTransform m_worldInverse;
  mutable bool m_localDirty = true;
  mutable bool m_worldDirty = true;
  mutable bool m_inverseDirty = true;
  int m_walks = 0;  // visit() walks of the child list going on
  std::unique_ptr<std::vector<RefPtr<Node>>> m_walkCopy;
};

}  // namespace kv
