#include "engine/input/Touch.h"

namespace kv {

// All three points start equal, so the delta is zero until the first moveTo.
Touch::Touch(int id, Vec2 viewPoint, float visibleHeight)
    : m_id(id),
      m_view(viewPoint),
      m_prevView(viewPoint),
      m_startView(viewPoint),
      m_visibleHeight(visibleHeight) {}

void Touch::moveTo(Vec2 viewPoint) {
  m_prevView = m_view;
  m_view = viewPoint;
}

}  // namespace kv
