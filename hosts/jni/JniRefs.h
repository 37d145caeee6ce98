// Owners of JNI resources: the attachment of a thread to the VM (ScopedEnv), a local reference
// (LocalRef, deleted when it goes out of scope) and a global reference (GlobalRef, deleted on
// whatever thread drops it, attaching that thread for the moment if needed). Move-only.
#pragma once

#include <jni.h>

#include <utility>

namespace kvjni {

constexpr jint kJniVersion = JNI_VERSION_1_4;

// Attaches the calling thread when it is not attached yet, and detaches it again at the end.
class ScopedEnv {
 public:
  explicit ScopedEnv(JavaVM* vm);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  JNIEnv* get() const { return m_env; }

 private:
  JavaVM* m_vm;
  JNIEnv* m_env = nullptr;
  bool m_attached = false;
};

template <typename T>
class LocalRef {
 public:
  LocalRef() = default;
  LocalRef(JNIEnv* env, T ref) : m_env(env), m_ref(ref) {}
  ~LocalRef() { reset(); }
  LocalRef(LocalRef&& other) noexcept
      : m_env(other.m_env), m_ref(std::exchange(other.m_ref, nullptr)) {}
  LocalRef& operator=(LocalRef&& other) noexcept {
    if (this != &other) {
      reset();
      m_env = other.m_env;
      m_ref = std::exchange(other.m_ref, nullptr);
    }
    return *this;
  }
  LocalRef(const LocalRef&) = delete;
  LocalRef& operator=(const LocalRef&) = delete;

  T get() const { return m_ref; }
  explicit operator bool() const { return m_ref != nullptr; }
  void reset() {
    if (m_ref) m_env->DeleteLocalRef(m_ref);
    m_ref = nullptr;
  }

 private:
  JNIEnv* m_env = nullptr;
  T m_ref = nullptr;
};

class GlobalRef {
 public:
  GlobalRef() = default;
  // A new global reference to `local` (which stays the caller's); empty when `local` is null.
  GlobalRef(JavaVM* vm, JNIEnv* env, jobject local)
      : m_vm(vm), m_ref(local ? env->NewGlobalRef(local) : nullptr) {}
  ~GlobalRef() { reset(); }
  GlobalRef(GlobalRef&& other) noexcept
      : m_vm(other.m_vm), m_ref(std::exchange(other.m_ref, nullptr)) {}
  GlobalRef& operator=(GlobalRef&& other) noexcept {
    if (this != &other) {
      reset();
      m_vm = other.m_vm;
      m_ref = std::exchange(other.m_ref, nullptr);
    }
    return *this;
  }
  GlobalRef(const GlobalRef&) = delete;
  GlobalRef& operator=(const GlobalRef&) = delete;

  jobject get() const { return m_ref; }
  explicit operator bool() const { return m_ref != nullptr; }
  void reset() {
    if (!m_ref) return;
    ScopedEnv scoped(m_vm);
    if (scoped.get()) scoped.get()->DeleteGlobalRef(m_ref);
    m_ref = nullptr;
  }

 private:
  JavaVM* m_vm = nullptr;
  jobject m_ref = nullptr;
};

}  // namespace kvjni
