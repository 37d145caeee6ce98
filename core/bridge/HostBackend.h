// The one seam below the host bridge: call a static method of the host helper class by name and
// JNI signature with text arguments, and learn its text or bool result, or that it does not
// exist. Implemented with JNI (hosts/jni) and by the simulated desktop host (hosts/desktop).
#pragma once

#include <string>
#include <vector>

// What a host call gave back. `found` is false when the method does not exist (the bridge then
// answers its fallback); `text` is set for String results, `flag` for boolean ones.
struct HostCallResult {
  bool found = false;
  std::string text;
  bool flag = false;
};

class HostBackend {
 public:
  virtual ~HostBackend() = default;
  // `signature` is the JNI method signature, e.g. "(Ljava/lang/String;)Ljava/lang/String;";
  // its return type says which result field is meaningful. Texts are 8-bit UTF-8.
  virtual HostCallResult callStatic(const std::string& name, const std::string& signature,
                                    const std::vector<std::string>& args) = 0;
};
