// The native side of the Java host helper class com.kelvoria.host.HostHelper: the library load
// (stores the VM, installs the JNI backend) and the five callbacks the host makes. The callbacks
// may come on any host thread; the bridge hands them to the main thread.
#include <jni.h>

#include "core/bridge/HostBridge.h"
#include "hosts/jni/JniHostBackend.h"

namespace {
kvjni::JniHostBackend* g_backend = nullptr;
}

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  kvjni::JniHostBackend::setJavaVM(vm);
  // Lives for the process, like the VM it talks to: never destroyed, so its global reference to
  // the host class is not dropped while the VM shuts down at exit.
  static kvjni::JniHostBackend* backend = new kvjni::JniHostBackend(vm);
  g_backend = backend;
  HostBridge::setBackend(g_backend);
  return JNI_VERSION_1_4;
}

JNIEXPORT void JNICALL Java_com_kelvoria_host_HostHelper_nativeCallbackPhoto(JNIEnv* env, jclass,
                                                                             jstring path) {
  HostBridge::nativeCallbackPhoto(kvjni::fromJavaString(env, path));
}

JNIEXPORT void JNICALL Java_com_kelvoria_host_HostHelper_nativeCallbackTerms(JNIEnv*, jclass) {
  HostBridge::nativeCallbackTerms();
}

JNIEXPORT void JNICALL Java_com_kelvoria_host_HostHelper_nativeCallbackMyDialog(JNIEnv* env, jclass,
                                                                                jstring text) {
  HostBridge::nativeCallbackMyDialog(kvjni::fromJavaString(env, text));
}

JNIEXPORT void JNICALL Java_com_kelvoria_host_HostHelper_nativeCallbackFacebook(JNIEnv* env, jclass,
                                                                                jstring text) {
  HostBridge::nativeCallbackFacebook(kvjni::fromJavaString(env, text));
}

JNIEXPORT void JNICALL Java_com_kelvoria_host_HostHelper_nativeCallbackGcm(JNIEnv* env, jclass,
                                                                           jstring text) {
  HostBridge::nativeCallbackGcm(kvjni::fromJavaString(env, text));
}

}  // extern "C"
