// Asking a phone's host for a frame: the engine draws on demand, so a host that renders only when
// asked (a GLSurfaceView in RENDERMODE_WHEN_DIRTY) must hear when work arrives from another
// thread while the engine rests. The Java side is KelvoriaRenderer.requestFrame(), which runs
// the host's frame requester.
#pragma once

#include <jni.h>

namespace kvjni {

// Remembers KelvoriaRenderer and its requestFrame() (on a thread the host's class loader
// serves, such as the one calling nativeInit). False, logged, when the class has no such method.
bool rememberFrameRequestTarget(JNIEnv* env);

// Thread-safe: calls KelvoriaRenderer.requestFrame() on the calling thread (attached for the
// moment if needed). Nothing before rememberFrameRequestTarget().
void requestHostFrame();

}  // namespace kvjni
