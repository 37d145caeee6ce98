// ExternalGLView: the GL view of a host that owns the GL context and presents frames itself
// (a phone's GL surface view). The engine draws into whatever framebuffer the host has bound;
// making current and swapping are the host's business, and the frame size is what it reports.
#pragma once

#include "engine/platform/GLView.h"

namespace kvjni {

class ExternalGLView : public kv::GLView {
 public:
  ExternalGLView(int width, int height)
      : m_size(static_cast<float>(width), static_cast<float>(height)) {}

  // The host's context is already current on this thread; true only while one is, so that the
  // director never creates GL objects against no context at all.
  bool makeCurrent() override;
  // The host presents after its frame callback returns.
  void swapBuffers() override {}
  kv::Size getFrameSize() const override { return m_size; }
  bool isHeadless() const override { return false; }
  // A GL surface's buffer is undefined after each present: every frame the host asks for is
  // drawn whole, and the host asks only when the engine says it has work.
  bool keepsPictureBetweenFrames() const override { return false; }
  // Work posted from another thread asks the host for a frame (KelvoriaRenderer.requestFrame).
  WakeHandler wakeHandler() const override;

  // The host's surface has a new pixel size.
  void setFrameSize(int width, int height) {
    m_size = kv::Size(static_cast<float>(width), static_cast<float>(height));
  }

  static bool hasCurrentContext();

 private:
  kv::Size m_size;
};

}  // namespace kvjni
