// UILayer: the layer that holds a widget tree and feeds it touches. It takes a touch (one-by-one,
// swallowing, at the layer's touch priority) when the finger lands on a widget that takes
// touches: touch-enabled, visible and enabled up the tree, not clipped away, the topmost in
// drawing order. Such a touch reaches nobody after it, so multi-touch receivers (a canvas) see
// only the touches that landed on no widget. The widget's containers watch its touch
// (Widget::interceptTouch), nearest first. The back key goes to the handler its owner sets.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

namespace kv {

class UILayer : public Layer {
 public:
  static RefPtr<UILayer> create();
  bool init() override;

  // Adds a widget tree; the first one added is the root.
  void addWidget(Widget* widget);
  Widget* getRootWidget() const;
  // First widget with the name anywhere in the layer; null when there is none.
  Widget* findByName(const std::string& name) const { return Widget::findByName(this, name); }
  // The topmost widget at a world point that would take a touch there; null for empty space.
  Widget* widgetAt(Vec2 world);

  // Enables the back key for this layer and sends it to `handler`; null disables it.
  void setBackKeyHandler(std::function<void()> handler);
  void onBackKey() override;

  bool onTouchBegan(Touch* touch) override;
  void onTouchMoved(Touch* touch) override;
  void onTouchEnded(Touch* touch) override;
  void onTouchCancelled(Touch* touch) override;
  void onExit() override;

 protected:
  UILayer() = default;

 private:
  struct Session {
    RefPtr<Widget> target;
    bool targetActive = true;                // false once a container took the touch
    std::vector<RefPtr<Widget>> containers;  // the target's widget ancestors, nearest first
  };
  void propagate(Session& session, TouchPhase phase, Touch* touch);
  void finish(Touch* touch, TouchPhase phase);

  std::vector<RefPtr<Widget>> m_roots;
  std::map<int, Session> m_sessions;  // by touch id
  std::function<void()> m_backKeyHandler;
};

}  // namespace kv
