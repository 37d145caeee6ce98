/*
 * Lets the engine ask the Java host for a frame. The first lookup runs once and publishes a class
 * and a method through atomics. A request made on another thread reads both, and does nothing
 * while either one or the VM is missing.
 */
#include "hosts/jni/JniFrameRequest.h"

#include <atomic>
#include <mutex>

#include "engine/base/Log.h"
#include "hosts/jni/JniHostBackend.h"
#include "hosts/jni/JniRefs.h"

namespace kvjni {

namespace {

constexpr const char* kRendererClass = "com/kelvoria/host/KelvoriaRenderer";

// Set once on the GL thread; read by whichever thread posts work. The class reference lives for
// the process, as the library does.
std::once_flag g_once;
std::atomic<jclass> g_class{nullptr};
std::atomic<jmethodID> g_method{nullptr};

}  // namespace

bool rememberFrameRequestTarget(JNIEnv* env) {
  std::call_once(g_once, [env] {
    jclass local = env->FindClass(kRendererClass);
    if (!local) {
      env->ExceptionClear();
      return;
    }
    jmethodID method = env->GetStaticMethodID(local, "requestFrame", "()V");
    if (!method) {
      env->ExceptionClear();
      env->DeleteLocalRef(local);
      return;
    }
    // A local reference is valid only on this thread and during this native call, so other threads
    // need a global one.
    g_class = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    g_method = method;
  });
  if (!g_method.load()) {
    kv::log("nativeInit: %s.requestFrame() not found: frames are drawn only when the host asks",
            kRendererClass);
    return false;
  }
  return true;
}

void requestHostFrame() {
  jclass cls = g_class.load();
  jmethodID method = g_method.load();
  JavaVM* vm = JniHostBackend::getJavaVM();
  if (!cls || !method || !vm) return;
  ScopedEnv scoped(vm);
  JNIEnv* env = scoped.get();
  if (!env) return;
  env->CallStaticVoidMethod(cls, method);
  // An exception left pending would disturb the calling thread's next JNI calls.
  if (env->ExceptionCheck()) env->ExceptionClear();
}

}  // namespace kvjni
