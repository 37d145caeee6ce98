// Widget: the base of the UI toolkit. A node with a size, colour and opacity, enabled and
// touch-enabled flags, a touch-event listener and optional linear-layout parameters. Widgets do
// not register touch handlers themselves: the UILayer that holds the tree finds the topmost
// widget under a finger and drives it, and lets its containers (scroll and page views) watch.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Node.h"
#include "engine/ui/LayoutParameter.h"

namespace kv {

class Renderer;
class Texture2D;
class Touch;

// The values a touch-event listener receives; the numbers are part of the contract.
enum class TouchEventType { Began = 0, Moved = 1, Ended = 2, Cancelled = 3 };

class Widget : public Node {
 public:
  using TouchListener = std::function<void(Widget* sender, TouchEventType type)>;

  static RefPtr<Widget> create();

  // ---- size. An explicit size wins over a size that follows a texture.
  void setContentSize(Size size) override;
  void setSize(Size size) { setContentSize(size); }
  Size getSize() const { return getContentSize(); }
  // Widgets showing a texture take its size until a size is set; true turns that back on.
  void setSizeFollowsTexture(bool follow);
  bool isSizeFollowsTexture() const { return m_sizeFollowsTexture; }

  // ---- state
  // A disabled widget and everything below it take no touch; some widgets also look disabled.
  void setEnabled(bool enabled);
  bool isEnabled() const { return m_enabled; }
  void setTouchEnabled(bool enabled) { m_touchEnabled = enabled; }
  bool isTouchEnabled() const { return m_touchEnabled; }
  // True while a finger that began on the widget is inside it.
  bool isHighlighted() const { return m_highlighted; }
  virtual void setColor(Color3B color) {
    m_color = color;
    markForRedraw();
  }
  Color3B getColor() const { return m_color; }
  virtual void setOpacity(uint8_t opacity) {
    m_opacity = opacity;
    markForRedraw();
  }
  uint8_t getOpacity() const { return m_opacity; }

  void addTouchEventListener(TouchListener listener) { m_touchListener = std::move(listener); }

  // ---- layout parameters (used when the parent is a linear layout)
  void setLayoutParameter(const LinearLayoutParameter& parameter);
  const LinearLayoutParameter* getLayoutParameter() const {
    return m_layoutParameter ? &*m_layoutParameter : nullptr;
  }

  // ---- lookup: the first widget below this one (depth first, in child order) with the name;
  // null when there is none.
  Widget* findByName(const std::string& name) const;
  template <class T>
  T* findByName(const std::string& name) const {
    return dynamic_cast<T*>(findByName(name));
  }
  static Widget* findByName(const Node* root, const std::string& name);

  // ---- hit testing, in world points
  // Inside the content rectangle, grown by getTouchAreaMargin() on every side.
  virtual bool hitTest(Vec2 world) const;
  virtual float getTouchAreaMargin() const { return 0; }
  // Visible, and so are all its ancestors.
  bool isVisibleInTree() const;
  // Enabled, and so are all its widget ancestors.
  bool isEnabledInTree() const;

  // ---- touch handling, driven by the UILayer (and by containers for their own touches)
  virtual bool onTouchBegan(Touch* touch);
  virtual void onTouchMoved(Touch* touch);
  virtual void onTouchEnded(Touch* touch);
  virtual void onTouchCancelled(Touch* touch);

  // A container sees the touches of the widgets below it. `steal` ends the target's part in
  // the touch (it gets a cancel); `stop` keeps the event from containers further up.
  struct Interception {
    bool steal = false;
    bool stop = false;
  };
  virtual Interception interceptTouch(TouchPhase phase, Widget* target, Touch* touch);

  // Runs pending layout passes in this subtree (before hit tests; drawing does it by itself).
  virtual void updateLayoutIfNeeded();

 protected:
  Widget();
  void emitTouchEvent(TouchEventType type);
  virtual void onHighlightChanged() {}
  virtual void onEnabledChanged() {}
  void setHighlighted(bool highlighted);
  // Sets the size from a texture when the size follows textures.
  void adaptSizeToTexture(Size textureSize);
  // A picture of this widget through WidgetTexture: a missing one is logged with the widget's
  // name and shown as the placeholder.
  RefPtr<Texture2D> loadWidgetTexture(const std::string& name) const;
  // Keeps `texture` in `slot` and takes its size when the size follows textures.
  void holdTexture(RefPtr<Texture2D>& slot, Texture2D* texture);

  // Drawing helpers: a rectangle of the node's space, textured (uv in 0..1, v = 0 at the top)
  // or solid, tinted by `color` at `opacity`.
  static void drawTexture(Renderer& renderer, const AffineTransform& nodeToWorld,
                          Texture2D* texture, Rect local, Rect uv, Color3B color, uint8_t opacity);
  static void drawSolid(Renderer& renderer, const AffineTransform& nodeToWorld, Rect local,
                        Color3B color, uint8_t opacity);

 private:
  bool m_enabled = true;
  bool m_touchEnabled = false;
  bool m_highlighted = false;
  bool m_sizeFollowsTexture = false;
  Color3B m_color;
  uint8_t m_opacity = 255;
  TouchListener m_touchListener;
  std::optional<LinearLayoutParameter> m_layoutParameter;
};

}  // namespace kv
