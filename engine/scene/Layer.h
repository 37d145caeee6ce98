// Layer: a full-screen node that can take touches (one by one or as sets) and the back key.
// Subclasses override the callbacks they need; handlers are registered only while the layer
// runs, so a covered screen takes nothing.
#pragma once

#include <vector>

#include "engine/input/KeyEvent.h"
#include "engine/scene/Node.h"

namespace kv {

class Touch;

class Layer : public Node {
 public:
  static RefPtr<Layer> create();
  virtual bool init();

  enum class TouchMode { OneByOne, AllAtOnce };
  void setTouchEnabled(bool on);
  bool isTouchEnabled() const { return m_touchEnabled; }
  void setTouchMode(TouchMode mode);
  void setTouchPriority(int priority);
  int getTouchPriority() const { return m_touchPriority; }
  void setSwallowsTouches(bool swallow);

  // The back key reaches every running layer that enabled it, the most recently enabled first.
  void setKeypadEnabled(bool on);
  bool isKeypadEnabled() const { return m_keypadEnabled; }
  virtual void onBackKey() {}
  // A letter key with its modifiers (the same layers receive it as the back key, most recently
  // enabled first). True when the layer used it: the key goes no further.
  virtual bool onKeyDown(const KeyEvent&) { return false; }

  virtual bool onTouchBegan(Touch*) { return false; }
  virtual void onTouchMoved(Touch*) {}
  virtual void onTouchEnded(Touch*) {}
  virtual void onTouchCancelled(Touch*) {}
  virtual void onTouchesBegan(const std::vector<Touch*>&) {}
  virtual void onTouchesMoved(const std::vector<Touch*>&) {}
  virtual void onTouchesEnded(const std::vector<Touch*>&) {}
  virtual void onTouchesCancelled(const std::vector<Touch*>&) {}

  void onEnter() override;
  void onExit() override;
  ~Layer() override;

 protected:
  Layer();

 private:
  void registerTouch();
  void unregisterTouch();
  void registerKeypad();
  void unregisterKeypad();
  bool m_touchEnabled = false;
  TouchMode m_touchMode = TouchMode::OneByOne;
  int m_touchPriority = 0;
  bool m_swallow = true;
  int m_touchId = 0;
  bool m_keypadEnabled = false;
  int m_keypadId = 0;
};

}  // namespace kv
