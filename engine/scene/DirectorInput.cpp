/*
 * Passes a view's touches and keys straight to its director, still in frame pixels; the director
 * maps them to design points.
 */
#include "engine/scene/DirectorInput.h"

#include "engine/input/KeyEvent.h"
#include "engine/scene/Director.h"

namespace kv {

void DirectorInput::touchDown(int id, Vec2 p) {
  m_director.handleTouchDown(id, p.x, p.y);
}

void DirectorInput::touchesMove(const std::vector<int>& ids, const std::vector<Vec2>& points) {
  m_director.handleTouchesMove(ids, points);
}

void DirectorInput::touchUp(int id, Vec2 p) {
  m_director.handleTouchUp(id, p.x, p.y);
}

void DirectorInput::touchCancel(int id, Vec2 p) {
  m_director.handleTouchCancel(id, p.x, p.y);
}

void DirectorInput::backKey() {
  m_director.handleBackKey();
}

void DirectorInput::letterKey(char letter, bool ctrl, bool shift) {
  KeyEvent key;
  key.key = letter;
  key.ctrl = ctrl;
  key.shift = shift;
  // The result is dropped: the view is not told whether a layer used the key.
  m_director.handleKeyDown(key);
}

}  // namespace kv
