// One finger on the screen. Locations are design points with the origin at the bottom-left;
// the "InView" variants are design points with the origin at the top-left, as a phone reports.
#pragma once

#include "engine/base/Geometry.h"

namespace kv {

class Touch {
 public:
  Touch(int id, Vec2 viewPoint, float visibleHeight);
  int getId() const { return m_id; }
  Vec2 getLocation() const { return toWorld(m_view); }
  Vec2 getPreviousLocation() const { return toWorld(m_prevView); }
  Vec2 getStartLocation() const { return toWorld(m_startView); }
  Vec2 getDelta() const { return getLocation() - getPreviousLocation(); }
  Vec2 getLocationInView() const { return m_view; }
  Vec2 getPreviousLocationInView() const { return m_prevView; }
  Vec2 getStartLocationInView() const { return m_startView; }
  // Moves the finger; the old location becomes the previous one.
  void moveTo(Vec2 viewPoint);

 private:
  Vec2 toWorld(Vec2 v) const { return {v.x, m_visibleHeight - v.y}; }
  int m_id;
  Vec2 m_view, m_prevView, m_startView;
  float m_visibleHeight;
};

}  // namespace kv
