// Touch dispatch. Two kinds of receivers, both bound to an owner (a scene node) and active only
// while that owner takes touches:
//  - one-by-one handlers see each touch alone; a handler whose began returns true claims the
//    touch and gets its moves and end; a swallowing claimer hides the touch from everyone after it;
//  - multi-touch receivers get the set of touches of an event that no one-by-one handler took.
// Lower priority values are served first; equal priorities in order of registration.
// Events follow a phone: began and ended carry the finger that changed, moved carries every
// finger that is down.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/input/Touch.h"
#include "engine/input/TouchOwner.h"

namespace kv {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct OneByOneHandlers {
  std::function<bool(Touch*)> began;
  std::function<void(Touch*)> moved, ended, cancelled;
};

struct AllAtOnceHandlers {
  using Fn = std::function<void(const std::vector<Touch*>&)>;
  Fn began, moved, ended, cancelled;
};

class TouchDispatcher {
 public:
  TouchDispatcher();
  ~TouchDispatcher();

  // Returns an id for remove(). The owner must outlive the registration (a node removes its
  // own registrations when it is destroyed).
  int addOneByOne(TouchOwner* owner, int priority, bool swallow, OneByOneHandlers handlers);
  int addAllAtOnce(TouchOwner* owner, int priority, AllAtOnceHandlers handlers);
  void remove(int id);
  void removeAllFor(TouchOwner* owner);
  void setPriority(int id, int priority);
  void setSwallow(int id, bool swallow);

  // Raw input, in design points with the origin top-left (the director converts frame pixels).
  void touchDown(int id, Vec2 viewPoint);
  void touchesMove(const std::vector<std::pair<int, Vec2>>& moved);
  void touchUp(int id, Vec2 viewPoint);
  void touchCancel(int id, Vec2 viewPoint);
  void cancelAll();
  void setVisibleHeight(float h) { m_visibleHeight = h; }
  size_t activeTouchCount() const { return m_active.size(); }

 private:
  struct Receiver;
  void dispatch(TouchPhase phase, const std::vector<Touch*>& touches);
  std::vector<Receiver*> sortedReceivers();
  std::vector<std::unique_ptr<Receiver>> m_receivers;
  std::map<int, std::unique_ptr<Touch>> m_active;
  int m_nextId = 1;
  unsigned m_serial = 0;
  float m_visibleHeight = 1136;
  int m_dispatching = 0;
};

}  // namespace kv
