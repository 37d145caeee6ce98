// Scheduler: every-interval timers and one-shot timers, keyed per owner node. The director ticks
// it once per frame with the clock's delta. A timer whose owner is not running does not advance
// (a covered screen is paused) and fires when the owner runs again.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kv {

class Node;

class Scheduler {
 public:
  using Callback = std::function<void(float dt)>;

  // interval 0 fires every frame. repeat false: fires once after `interval` and is removed.
  void schedule(Node* owner, const std::string& key, Callback cb, float interval, bool repeat);
  void unschedule(Node* owner, const std::string& key);
  void unscheduleAll(Node* owner);
  bool isScheduled(const Node* owner, const std::string& key) const;
  size_t count() const { return m_timers.size(); }

  // Seconds until the next timer of a running owner is due (0 for a timer of every frame or a
  // frame hook), -1 when there is none.
  double secondsToNextTimer() const;

  // Advances every timer of a running owner by dt and fires the due ones.
  void update(float dt);

  // Work to run each frame that belongs to no node (actions, engine services).
  int addFrameHook(std::function<void(float)> hook);
  void removeFrameHook(int id);

 private:
  struct Timer {
    Node* owner;
    std::string key;
    Callback cb;
    float interval;
    bool repeat;
    float elapsed = 0;
    bool dead = false;
    unsigned serial;
  };
  std::vector<Timer> m_timers;
  unsigned m_serial = 0;
  bool m_updating = false;
  struct Hook {
    int id;
    std::function<void(float)> fn;
  };
  std::vector<Hook> m_hooks;
  int m_nextHook = 1;
};

}  // namespace kv
