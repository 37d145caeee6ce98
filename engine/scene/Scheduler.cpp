/*
 * Timers sit in one flat vector and are matched by owner and key. Cancelling marks a timer dead;
 * the entry is erased at once when idle, or at the end of update when a tick is in progress. Each
 * update runs the due timers first, then the frame hooks.
 */
#include "engine/scene/Scheduler.h"

#include <algorithm>

#include "engine/scene/Node.h"

namespace kv {

void Scheduler::schedule(Node* owner, const std::string& key, Callback cb, float interval,
                         bool repeat) {
  // Scheduling a key again replaces the timer (and restarts its count).
  for (auto& t : m_timers) {
    // Only marked, since this may run inside a callback while update indexes the vector; count()
    // includes the entry until the next erase.
    if (!t.dead && t.owner == owner && t.key == key) t.dead = true;
  }
  m_timers.push_back(
      Timer{owner, key, std::move(cb), interval < 0 ? 0 : interval, repeat, 0, false, m_serial++});
}

void Scheduler::unschedule(Node* owner, const std::string& key) {
  for (auto& t : m_timers)
    if (t.owner == owner && t.key == key) t.dead = true;
  if (!m_updating) std::erase_if(m_timers, [](const Timer& t) { return t.dead; });
}

void Scheduler::unscheduleAll(Node* owner) {
  for (auto& t : m_timers)
    if (t.owner == owner) t.dead = true;
  if (!m_updating) std::erase_if(m_timers, [](const Timer& t) { return t.dead; });
}

bool Scheduler::isScheduled(const Node* owner, const std::string& key) const {
  for (auto& t : m_timers)
    if (!t.dead && t.owner == owner && t.key == key) return true;
  return false;
}

double Scheduler::secondsToNextTimer() const {
  // A hook wants every frame, so no timer can be due sooner.
  if (!m_hooks.empty()) return 0;
  double next = -1;
  for (const Timer& t : m_timers) {
    if (t.dead || !t.owner->isRunning()) continue;
    const double left = std::max(0.0, double(t.interval) - double(t.elapsed));
    if (next < 0 || left < next) next = left;
  }
  return next;
}

void Scheduler::update(float dt) {
  m_updating = true;
  // Timers added by callbacks start counting next frame.
  size_t n = m_timers.size();
  for (size_t i = 0; i < n; ++i) {
    if (m_timers[i].dead || !m_timers[i].owner->isRunning()) continue;
    m_timers[i].elapsed += dt;
    // The small tolerance lets a sum of deltas that rounds just under the interval still fire.
    if (m_timers[i].elapsed + 1e-6f < m_timers[i].interval) continue;
    // Copy out: the callback may schedule (reallocating the vector) or unschedule.
    Callback cb = m_timers[i].cb;
    float elapsed = m_timers[i].elapsed;
    Node* owner = m_timers[i].owner;
    if (m_timers[i].repeat) {
      // The overshoot is dropped: with interval 0.5 and dt 0.2 it fires at 0.6, then counts from 0
      // again.
      m_timers[i].elapsed = 0;
    } else {
      // Dead before the call, so isScheduled is already false inside the callback.
      m_timers[i].dead = true;
    }
    RefPtr<Node> keep(owner);  // a callback may remove its own node
    cb(elapsed);
  }
  m_updating = false;
  std::erase_if(m_timers, [](const Timer& t) { return t.dead; });

  // Hooks may add or remove hooks; one removed during this pass still runs this frame.
  std::vector<Hook> hooks = m_hooks;
  for (auto& h : hooks)
    h.fn(dt);
}

int Scheduler::addFrameHook(std::function<void(float)> hook) {
  int id = m_nextHook++;
  m_hooks.push_back(Hook{id, std::move(hook)});
  return id;
}

void Scheduler::removeFrameHook(int id) {
  std::erase_if(m_hooks, [id](const Hook& h) { return h.id == id; });
}

}  // namespace kv
