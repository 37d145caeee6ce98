// GLView: the seam between the engine and a platform's GL surface. A backend owns a GLES 2.0
// context and a frame of W x H pixels, presents frames and reports its input (touches in frame
// pixels with the origin top-left, the back key, letter keys) to the InputSink its owner gives
// it; a request to close is read with shouldClose().
// Backends: HeadlessGLView (EGL, Mesa surfaceless, pbuffer) and SdlGLView (SDL2 window).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/base/Geometry.h"

namespace kv {

// Where a view reports what the user does, as a phone reports it: fingers in frame pixels with
// the origin top-left, the back key, and letter keys of a keyboard ('a'..'z', with modifiers).
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void touchDown(int id, Vec2 framePixels) = 0;
  // Every finger that is down, in the same order as `ids`.
  virtual void touchesMove(const std::vector<int>& ids, const std::vector<Vec2>& framePixels) = 0;
  virtual void touchUp(int id, Vec2 framePixels) = 0;
  virtual void touchCancel(int id, Vec2 framePixels) = 0;
  virtual void backKey() = 0;
  virtual void letterKey(char letter, bool ctrl, bool shift) = 0;
};

class GLView {
 public:
  virtual ~GLView() = default;
  virtual bool makeCurrent() = 0;
  virtual void swapBuffers() = 0;
  // Frame size in pixels.
  virtual Size getFrameSize() const = 0;
  // Reports pending platform input to the input sink. Headless views have none.
  virtual void pollEvents() {}
  virtual bool isHeadless() const = 0;
  // True once the user asked to close the window.
  virtual bool shouldClose() const { return false; }
  // False for a host whose buffer is undefined after each present (a phone's GL surface): every
  // frame it asks for is then drawn whole. Windows and off-screen frames keep what they showed.
  virtual bool keepsPictureBetweenFrames() const { return true; }
  // Sleeps until input arrives, wake() is called or `seconds` pass (< 0: no time limit). Views
  // without input return at once.
  virtual void waitForEvents(double /*seconds*/) {}
  // The thread-safe function that ends a waitForEvents() from any thread (null: none needed).
  using WakeHandler = void (*)();
  virtual WakeHandler wakeHandler() const { return nullptr; }

  // Not owned; it must outlive the view or be replaced first. Without one, input is dropped.
  void setInputSink(InputSink* sink) { m_input = sink; }
  InputSink* getInputSink() const { return m_input; }

  // Told when the surface goes to the background (false) and comes back (true), as a phone's
  // activity pauses and resumes; the owner decides what that does to the app.
  using LifecycleHandler = std::function<void(bool foreground)>;
  void setLifecycleHandler(LifecycleHandler handler) { m_lifecycle = std::move(handler); }

 protected:
  void notifyLifecycle(bool foreground) {
    if (m_lifecycle) m_lifecycle(foreground);
  }

 private:
  InputSink* m_input = nullptr;
  LifecycleHandler m_lifecycle;
};

}  // namespace kv
