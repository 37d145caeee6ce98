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

// A reference that `Release` gives back when the owner goes; move-only.
template <typename T, typename Release>
class OwnedRef {
 public:
  OwnedRef() = default;
  OwnedRef(Release release, T ref) : m_release(release), m_ref(ref) {}
  ~OwnedRef() { reset(); }
  OwnedRef(OwnedRef&& other) noexcept
      : m_release(other.m_release), m_ref(std::exchange(other.m_ref, nullptr)) {}
  OwnedRef& operator=(OwnedRef&& other) noexcept {
    if (this != &other) {
      reset();
      m_release = other.m_release;
      m_ref = std::exchange(other.m_ref, nullptr);
    }
    return *this;
  }
  OwnedRef(const OwnedRef&) = delete;
  OwnedRef& operator=(const OwnedRef&) = delete;

  T get() const { return m_ref; }
  explicit operator bool() const { return m_ref != nullptr; }
  void reset() {
    if (m_ref) m_release(m_ref);
    m_ref = nullptr;
  }

 private:
  Release m_release{};
  T m_ref = nullptr;
};

struct LocalRelease {
  JNIEnv* env = nullptr;
  void operator()(jobject ref) const { env->DeleteLocalRef(ref); }
};

// Global references may be dropped on any thread, attached for the moment if it is not.
struct GlobalRelease {
  JavaVM* vm = nullptr;
  void operator()(jobject ref) const {
    ScopedEnv scoped(vm);
    if (scoped.get()) scoped.get()->DeleteGlobalRef(ref);
  }
};

// A local reference of the calling thread's frame: LocalRef<jstring> text(env, env->NewString...).
template <typename T>
class LocalRef : public OwnedRef<T, LocalRelease> {
 public:
  LocalRef() = default;
  LocalRef(JNIEnv* env, T ref) : OwnedRef<T, LocalRelease>(LocalRelease{env}, ref) {}
};

class GlobalRef : public OwnedRef<jobject, GlobalRelease> {
 public:
  GlobalRef() = default;
  // A new global reference to `local` (which stays the caller's); empty when `local` is null.
  GlobalRef(JavaVM* vm, JNIEnv* env, jobject local)
      : OwnedRef<jobject, GlobalRelease>(GlobalRelease{vm},
                                         local ? env->NewGlobalRef(local) : nullptr) {}
};

}  // namespace kvjni
