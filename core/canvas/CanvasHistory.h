// CanvasHistory: the undo and redo steps of the editor canvas, as CanvasState values. The
// present state is kept too; every finished edit records the canvas as it is then, one step
// when it differs from the present. A new edit after an undo drops the steps that could have
// been redone. At most kMaxSteps steps are kept; the oldest go first. Nothing is saved.
#pragma once

#include <cstddef>
#include <vector>

#include "core/canvas/CanvasState.h"

class CanvasHistory {
 public:
  static constexpr size_t kMaxSteps = 50;

  // Forgets every step; `present` is the canvas as it is now.
  void reset(CanvasState present);
  // An edit finished and the canvas is now `present`. False (and nothing recorded) when it
  // equals the state already recorded as the present.
  bool record(CanvasState present);

  bool canUndo() const { return m_current > 0; }
  bool canRedo() const { return m_current + 1 < m_states.size(); }
  size_t undoSteps() const { return m_current; }
  size_t redoSteps() const { return m_states.empty() ? 0 : m_states.size() - 1 - m_current; }
  // Steps back (or forth) and returns the state the canvas must take; null when there is none.
  const CanvasState* undo();
  const CanvasState* redo();
  // The state recorded as the present; null before the first reset.
  const CanvasState* present() const { return m_states.empty() ? nullptr : &m_states[m_current]; }

 private:
  std::vector<CanvasState> m_states;  // oldest first
  size_t m_current = 0;               // index of the present in m_states
};
