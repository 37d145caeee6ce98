// The host backend on a phone: static methods of the Java host helper class, called by name and
// signature through JNI. The class is looked up once (when the backend is made, else at the
// first call that finds it) and held as a global reference. Any thread may call; a thread that is
// not attached to the VM is attached for the call and detached after it. Only String arguments and
// String, boolean or void results occur in the host calls, and only those are supported.
#pragma once

#include <jni.h>

#include <mutex>
#include <string>

#include "core/bridge/HostBackend.h"
#include "hosts/jni/JniRefs.h"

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
  // The host class, looked up now if it was not found before; null (and a log line) if missing.
  jclass hostClass(JNIEnv* env);

  JavaVM* m_vm;
  std::string m_className;
  std::mutex m_classMutex;
  GlobalRef m_class;
};

// Java String <-> core text, releasing every local reference it makes.
jstring newJavaString(JNIEnv* env, const std::string& utf8);
std::string fromJavaString(JNIEnv* env, jstring text);

}  // namespace kvjni
