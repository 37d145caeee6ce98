/*
 * ActionManager steps each live entry whose node is running, starting its action just before the
 * first step. What step returns is the time left over, which lets Sequence hand one action's
 * surplus to the next; a negative value means still going. Finished or removed entries are only
 * marked dead, and update erases them after its loop.
 */
#include "engine/scene/Action.h"

#include <algorithm>

#include "engine/scene/Node.h"

namespace kv {

RefPtr<MoveTo> MoveTo::create(float duration, Vec2 to) {
  return RefPtr<MoveTo>(new MoveTo(duration, to));
}

void MoveTo::start(Node* target) {
  Action::start(target);
  // Read at start, not at creation, so a move later in a Sequence begins where the earlier one
  // ended.
  m_from = target->getPosition();
  m_elapsed = 0;
  m_done = false;
}

float MoveTo::step(float dt) {
  m_elapsed += dt;
  float t = m_duration <= 0 ? 1.0f : std::min(1.0f, m_elapsed / m_duration);
  m_target->setPosition(m_from + (m_to - m_from) * t);
  if (t >= 1.0f) {
    m_done = true;
    // With a duration of 0.5 and 0.55 elapsed, 0.05 is left over; a zero duration uses no time and
    // returns all of dt.
    return m_duration <= 0 ? dt : m_elapsed - m_duration;
  }
  return -1;
}

RefPtr<CallFunc> CallFunc::create(std::function<void()> fn) {
  return RefPtr<CallFunc>(new CallFunc(std::move(fn)));
}

float CallFunc::step(float dt) {
  m_done = true;
  if (m_fn) m_fn();
  return dt;
}

RefPtr<Sequence> Sequence::create(std::vector<RefPtr<Action>> actions) {
  return RefPtr<Sequence>(new Sequence(std::move(actions)));
}

void Sequence::start(Node* target) {
  Action::start(target);
  m_index = 0;
  if (!m_actions.empty()) m_actions[0]->start(target);
}

float Sequence::step(float dt) {
  // Time left over by a finished action flows into the next one within the same frame.
  float left = dt;
  while (m_index < m_actions.size()) {
    float rest = m_actions[m_index]->step(left);
    if (rest < 0) return -1;
    left = rest;
    if (++m_index < m_actions.size()) m_actions[m_index]->start(m_target);
  }
  return left;
}

void ActionManager::add(Node* target, Action* action) {
  m_entries.push_back(Entry{target, RefPtr<Action>(action)});
}

void ActionManager::removeAll(Node* target) {
  // Marked, not erased, since a callback may call this while update is indexing the vector.
  for (auto& e : m_entries)
    if (e.target == target) e.dead = true;
}

size_t ActionManager::count(const Node* target) const {
  return std::count_if(m_entries.begin(), m_entries.end(),
                       [target](const Entry& e) { return !e.dead && e.target == target; });
}

bool ActionManager::hasRunning() const {
  return std::any_of(m_entries.begin(), m_entries.end(),
                     [](const Entry& e) { return !e.dead && e.target->isRunning(); });
}

void ActionManager::update(float dt) {
  // Actions added during this pass lie beyond n and wait for the next update.
  size_t n = m_entries.size();
  for (size_t i = 0; i < n; ++i) {
    if (m_entries[i].dead || !m_entries[i].target->isRunning()) continue;
    // These references keep action and node alive if a callback releases them.
    RefPtr<Action> action = m_entries[i].action;
    RefPtr<Node> keep(m_entries[i].target);
    if (!m_entries[i].started) {
      m_entries[i].started = true;
      action->start(m_entries[i].target);
    }
    action->step(dt);
    if (action->isDone()) m_entries[i].dead = true;
  }
  std::erase_if(m_entries, [](const Entry& e) { return e.dead; });
}

}  // namespace kv
