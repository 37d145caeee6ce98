/*
 * Answers whether a context is current by asking EGL about the calling thread, without binding or
 * creating one.
 */
#include "hosts/jni/ExternalGLView.h"

#include <EGL/egl.h>

#include "hosts/jni/JniFrameRequest.h"

namespace kvjni {

bool ExternalGLView::makeCurrent() {
  return hasCurrentContext();
}

kv::GLView::WakeHandler ExternalGLView::wakeHandler() const {
  return &requestHostFrame;
}

bool ExternalGLView::hasCurrentContext() {
  return eglGetCurrentContext() != EGL_NO_CONTEXT;
}

}  // namespace kvjni
