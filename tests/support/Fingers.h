// Fingers for tests: touches given in world points (origin bottom-left) go through the
// director's real touch path, converted to the frame pixels a phone reports (origin top-left)
// by the director itself. App tests let a frame of the main loop run after each event, as a
// finger on a phone never lands between two frames.
#pragma once

#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Director.h"

namespace kvtest {

class Fingers {
 public:
  explicit Fingers(bool frameAfterEach = false) : m_frameAfterEach(frameAfterEach) {}

  void down(int id, kv::Vec2 world) {
    const kv::Vec2 f = director()->worldToFrame(world);
    director()->handleTouchDown(id, f.x, f.y);
    settle();
  }
  void move(int id, kv::Vec2 world) { move(std::vector<int>{id}, {world}); }
  // Every finger that is down, as a phone reports a move.
  void move(const std::vector<int>& ids, const std::vector<kv::Vec2>& worlds) {
    std::vector<kv::Vec2> framePoints;
    for (kv::Vec2 w : worlds)
      framePoints.push_back(director()->worldToFrame(w));
    director()->handleTouchesMove(ids, framePoints);
    settle();
  }
  void up(int id, kv::Vec2 world) {
    const kv::Vec2 f = director()->worldToFrame(world);
    director()->handleTouchUp(id, f.x, f.y);
    settle();
  }
  void tap(kv::Vec2 world, int id = 0) {
    down(id, world);
    up(id, world);
  }

 private:
  static kv::Director* director() { return kv::Director::getInstance(); }
  void settle() {
    if (m_frameAfterEach) director()->mainLoop();
  }
  bool m_frameAfterEach;
};

}  // namespace kvtest
