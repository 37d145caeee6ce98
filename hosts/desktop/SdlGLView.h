// SdlGLView: the desktop window. SDL2 with a GLES 2.0 context; the engine draws into an
// off-screen frame of W x H pixels that is scaled by the zoom into the window on present, so a
// phone-sized frame fits a laptop screen. The mouse is finger 0; Ctrl or the right button adds
// finger 1 mirrored about a pivot (pinch and rotate); Escape and Backspace are the back key.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/platform/GLView.h"

struct SDL_Window;
union SDL_Event;

namespace kv {

class SdlGLView : public GLView {
 public:
  // zoom <= 0 picks the largest zoom up to 1 that fits the display. Null and a log line when
  // there is no display or no GLES 2 context.
  static std::unique_ptr<SdlGLView> create(int frameWidth, int frameHeight, float zoom,
                                           const std::string& title);
  ~SdlGLView() override;
  SdlGLView(const SdlGLView&) = delete;
  SdlGLView& operator=(const SdlGLView&) = delete;

  // Makes the context current and binds the frame for drawing.
  bool makeCurrent() override;
  // Scales the frame into the window and presents it.
  void swapBuffers() override;
  Size getFrameSize() const override { return Size(float(m_frameWidth), float(m_frameHeight)); }
  void pollEvents() override;
  // SDL_WaitEventTimeout: input, a wake from another thread or the time limit ends the sleep;
  // the event that ended it is handled at once.
  void waitForEvents(double seconds) override;
  WakeHandler wakeHandler() const override;
  bool isHeadless() const override { return false; }
  bool shouldClose() const override { return m_shouldClose; }

  float getZoom() const { return m_zoom; }
  // Window pixels (the GL drawable).
  Size getWindowSize() const;
  // The picture swapBuffers would present, read back from the window's back buffer as
  // straight RGBA rows top-first, window-sized (tests; the frame stays bound afterwards).
  std::vector<uint8_t> composeAndReadWindow();

 private:
  SdlGLView(int frameWidth, int frameHeight);
  bool init(float zoom, const std::string& title);
  bool createFrameBuffer();
  bool createBlitProgram();
  void composeWindow();
  // The window shows the kept frame again (after it was uncovered) without the engine drawing.
  void presentKeptFrame();
  void drawTexturedQuad(unsigned texture, float x0, float y0, float x1, float y1, bool flipV);
  void handleEvent(const SDL_Event& event);
  Vec2 windowToFrame(int x, int y) const;
  Vec2 mirrored(Vec2 p) const;
  Vec2 clampToFrame(Vec2 p) const;
  // ---- the emulated fingers
  void pointerDown(Vec2 p, bool rightButton);
  void pointerMove(Vec2 p);
  void pointerUp(Vec2 p);
  void secondFingerWanted(bool wanted);
  void cancelFingers();
  void touchDown(int id, Vec2 p);
  void touchesMove(const std::vector<int>& ids, const std::vector<Vec2>& points);
  void touchUp(int id, Vec2 p);
  void touchCancel(int id, Vec2 p);

  int m_frameWidth, m_frameHeight;
  float m_zoom = 1;
  SDL_Window* m_window = nullptr;
  void* m_context = nullptr;  // SDL_GLContext
  unsigned m_frameBuffer = 0;
  unsigned m_frameTexture = 0;
  unsigned m_program = 0;
  int m_samplerLocation = -1;
  bool m_shouldClose = false;

  Vec2 m_pointer;  // last mouse position, frame pixels
  Vec2 m_pivot;    // finger 1 mirrors finger 0 about this point
  bool m_ctrlHeld = false;
  bool m_rightDrag = false;  // right button held: two fingers once far enough from the pivot
  bool m_buttonHeld = false;
  bool m_finger0 = false, m_finger1 = false;
  Vec2 m_finger1At;
};

}  // namespace kv
