// The JVM of a JNI test program: one per process, made on first use with the test's class path,
// our library on the library path and JNI checks on; never destroyed. Null when it cannot start.
#pragma once

#include <jni.h>

#include <string>

namespace kvtest {

inline JavaVM* testJavaVM(const std::string& classPath, const std::string& libraryDir) {
  static JavaVM* vm = [&] {
    std::string classOption = "-Djava.class.path=" + classPath;
    std::string libraryOption = "-Djava.library.path=" + libraryDir;
    JavaVMOption options[3];
    options[0].optionString = classOption.data();
    options[1].optionString = libraryOption.data();
    options[2].optionString = const_cast<char*>("-Xcheck:jni");
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = 3;
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* created = nullptr;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&env), &args) != JNI_OK)
      return static_cast<JavaVM*>(nullptr);
    return created;
  }();
  return vm;
}

}  // namespace kvtest
