// HeadlessGLView: a GLES 2.0 context without a window, for tests, benchmarks and scripted runs.
// EGL on Mesa: the surfaceless platform when present, else the default display; the frame is a
// W x H pbuffer, or an off-screen framebuffer when the display offers no pbuffer config.
#pragma once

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
  // Headless frames are presented nowhere; this only hands the queued commands to the GPU.
  void swapBuffers() override;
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

  int m_width;
  int m_height;
  bool m_framebufferOnly;
  void* m_display = nullptr;  // EGLDisplay
  void* m_config = nullptr;   // EGLConfig
  void* m_context = nullptr;  // EGLContext
  void* m_surface = nullptr;  // EGLSurface; null when the frame is an off-screen framebuffer
  unsigned m_framebuffer = 0;
  unsigned m_colorBuffer = 0;
};

}  // namespace kv
