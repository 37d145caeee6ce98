/*
 * Keeps one list of canvas states and an index marking the present: undo and redo just move the
 * index, while record cuts off what follows it and appends.
 */
#include "core/canvas/CanvasHistory.h"

#include <utility>

void CanvasHistory::reset(CanvasState present) {
  m_states.clear();
  m_states.push_back(std::move(present));
  m_current = 0;
}

bool CanvasHistory::record(CanvasState present) {
  if (m_states.empty()) {
    reset(std::move(present));
    return false;
  }
  if (m_states[m_current] == present) return false;
  m_states.erase(m_states.begin() + static_cast<std::ptrdiff_t>(m_current) + 1, m_states.end());
  m_states.push_back(std::move(present));
  // kMaxSteps steps lie between kMaxSteps + 1 states.
  if (m_states.size() > kMaxSteps + 1) m_states.erase(m_states.begin());
  // At the limit 51 states grow to 52, the front one goes, and the index stays at 50.
  m_current = m_states.size() - 1;
  return true;
}

const CanvasState* CanvasHistory::undo() {
  if (!canUndo()) return nullptr;
  // The pointer leads into m_states, so use it before the next record or reset.
  return &m_states[--m_current];
}

const CanvasState* CanvasHistory::redo() {
  if (!canRedo()) return nullptr;
  return &m_states[++m_current];
}
