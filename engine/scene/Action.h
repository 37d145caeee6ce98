// Actions: timed changes of a node run by the director each frame. MoveTo glides a node to a
// point over a duration; Sequence runs actions one after another; CallFunc calls back (the end
// callback of a sequence). An action whose node is not running waits.
#pragma once

#include <functional>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace kv {

class Node;

class Action : public Ref {
 public:
  // Called once when the action starts on its target.
  virtual void start(Node* target) { m_target = target; }
  // Advances by dt seconds; returns the time left over when the action finished within dt
  // (>= 0), or a negative value while it goes on.
  virtual float step(float dt) = 0;
  virtual bool isDone() const = 0;
  Node* getTarget() const { return m_target; }

 protected:
  Node* m_target = nullptr;
};

class MoveTo : public Action {
 public:
  static RefPtr<MoveTo> create(float duration, Vec2 to);
  void start(Node* target) override;
  float step(float dt) override;
  bool isDone() const override { return m_done; }

 private:
  MoveTo(float duration, Vec2 to) : m_duration(duration), m_to(to) {}
  float m_duration;
  Vec2 m_to;
  Vec2 m_from;
  float m_elapsed = 0;
  bool m_done = false;
};

class CallFunc : public Action {
 public:
  static RefPtr<CallFunc> create(std::function<void()> fn);
  float step(float dt) override;
  bool isDone() const override { return m_done; }

 private:
  explicit CallFunc(std::function<void()> fn) : m_fn(std::move(fn)) {}
  std::function<void()> m_fn;
  bool m_done = false;
};

class Sequence : public Action {
 public:
  static RefPtr<Sequence> create(std::vector<RefPtr<Action>> actions);
  void start(Node* target) override;
  float step(float dt) override;
  bool isDone() const override { return m_index >= m_actions.size(); }

 private:
  explicit Sequence(std::vector<RefPtr<Action>> a) : m_actions(std::move(a)) {}
  std::vector<RefPtr<Action>> m_actions;
  size_t m_index = 0;
};

// Runs the actions of every node; owned by the director.
class ActionManager {
 public:
  void add(Node* target, Action* action);
  void removeAll(Node* target);
  size_t count(const Node* target) const;
  // True while an action of a running node goes on (it changes its node every frame).
  bool hasRunning() const;
  void update(float dt);

 private:
  struct Entry {
    Node* target;
    RefPtr<Action> action;
    bool started = false;
    bool dead = false;
  };
  std::vector<Entry> m_entries;
};

}  // namespace kv
