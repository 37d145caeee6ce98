/*
 * Reports whether the calling thread has a current EGL context, without binding one.
 */
#include "hosts/jni/ExternalGLView.h"

#include <EGL/egl.h>

namespace kvjni {

bool ExternalGLView::makeCurrent() {
  return hasCurrentContext();
}

bool ExternalGLView::hasCurrentContext() {
  return eglGetCurrentContext() != EGL_NO_CONTEXT;
}

}  // namespace kvjni
