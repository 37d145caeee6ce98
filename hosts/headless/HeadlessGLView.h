// HeadlessGLView: a GLES 2.0 context without a window, for tests, benchmarks and scripted runs.
// EGL on Mesa: the surfaceless platform when present, else the default display; the frame is a
// W x H pbuffer, or an off-screen framebuffer when the display offers no pbuffer config.
#pragma once

#include <deque>
#include <memory>

#include "engine/platform/GLView.h"

namespace kv {

class HeadlessGLView : public GLView {
 public:
  // Null and a log line when EGL or a GLES 2 context is unavailable.
  static std::unique_ptr<HeadlessGLView> create(int width, int height);
  // Always an off-screen framebuffer as the frame, never a pbuffer (the path of displays that
  // have no pbuffer configs).
  static std::unique_ptr<HeadlessGLView> createWithFramebuffer(int width, int height);
  ~HeadlessGLView() override;
  HeadlessGLView(const HeadlessGLView&) = delete;
  HeadlessGLView& operator=(const HeadlessGLView&) = delete;

  bool makeCurrent() override;
  // Headless frames are presented nowhere; this hands the queued commands to the GPU and waits
  // while more than kMaxFramesInFlight frames are still being drawn. Nothing else paces a
  // headless run, and each queued frame keeps its commands and the textures it used alive.
  void swapBuffers() override;
  static constexpr size_t kMaxFramesInFlight = 2;
  Size getFrameSize() const override;
  bool isHeadless() const override { return true; }

  // Throws the GL context away and makes a new one, as a phone does when the app returns from
  // the background: every texture, program and buffer is gone until the renderer reloads them.
  bool recreateContext();
  bool usesPbuffer() const { return m_surface != nullptr; }

 private:
  HeadlessGLView(int width, int height, bool framebufferOnly);
  static std::unique_ptr<HeadlessGLView> make(int width, int height, bool framebufferOnly);
  bool initDisplay();
  bool createContext();
  void destroyContext();
  void limitFramesInFlight();
  void dropFences();

  int m_width;
  int m_height;
  bool m_framebufferOnly;
  void* m_display = nullptr;  // EGLDisplay
  void* m_config = nullptr;   // EGLConfig
  void* m_context = nullptr;  // EGLContext
  void* m_surface = nullptr;  // EGLSurface; null when the frame is an off-screen framebuffer
  unsigned m_framebuffer = 0;
  unsigned m_colorBuffer = 0;
  std::deque<void*> m_frameFences;  // EGLSyncKHR, oldest first
};

}  // namespace kv
