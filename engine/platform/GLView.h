// GLView: the seam between the engine and a platform's GL surface. A backend owns a GLES 2.0
// context and a frame of W x H pixels, presents frames and feeds input into the director
// (touches in frame pixels with the origin top-left, the back key, a request to close).
// Backends: HeadlessGLView (EGL, Mesa surfaceless, pbuffer) and SdlGLView (SDL2 window).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/base/Geometry.h"

namespace kv {

class GLView {
 public:
  virtual ~GLView() = default;
  virtual bool makeCurrent() = 0;
  virtual void swapBuffers() = 0;
  // Frame size in pixels.
  virtual Size getFrameSize() const = 0;
  // Delivers pending platform input to the director. Headless views have none.
  virtual void pollEvents() {}
  virtual bool isHeadless() const = 0;
  // True once the user asked to close the window.
  virtual bool shouldClose() const { return false; }
  // A short text over the frame for about `seconds` (toasts of the host); optional.
  virtual void showOverlayText(const std::string& text, float seconds) {
    (void)text;
    (void)seconds;
  }

  // Told when the surface goes to the background (false) and comes back (true), as a phone's
  // activity pauses and resumes; the owner decides what that does to the app.
  using LifecycleHandler = std::function<void(bool foreground)>;
  void setLifecycleHandler(LifecycleHandler handler) { m_lifecycle = std::move(handler); }

 protected:
  void notifyLifecycle(bool foreground) {
    if (m_lifecycle) m_lifecycle(foreground);
  }

 private:
  LifecycleHandler m_lifecycle;
};

}  // namespace kv
