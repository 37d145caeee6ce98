// The host backend on a phone: static methods of the Java host helper class, looked up by name
// and signature at every call through JNI. Any thread may call; a thread that is not attached to
// the VM is attached for the call and detached after it. Only String arguments and String,
// boolean or void results occur in the host calls, and only those are supported.
#pragma once

#include <jni.h>

#include <string>

#include "core/bridge/HostBackend.h"

namespace kvjni {

// The Java host helper class that holds the host methods and declares the native callbacks.
constexpr const char* kHostHelperClass = "com/kelvoria/host/HostHelper";

class JniHostBackend : public HostBackend {
 public:
  explicit JniHostBackend(JavaVM* vm, std::string className = kHostHelperClass);

  HostCallResult callStatic(const std::string& name, const std::string& signature,
                            const std::vector<std::string>& args) override;

  // The VM stored when the library was loaded (JNI_OnLoad); null before.
  static JavaVM* getJavaVM();
  static void setJavaVM(JavaVM* vm);

 private:
  JavaVM* m_vm;
  std::string m_className;
};

// Java String <-> core text, releasing every local reference it makes.
jstring newJavaString(JNIEnv* env, const std::string& utf8);
std::string fromJavaString(JNIEnv* env, jstring text);

}  // namespace kvjni
