// Intrusive reference counting: Ref is the base of every shared engine object, RefPtr its handle.
// A parent holds its children through RefPtr, a scene its layers, a cache its textures.
// Counts are not atomic: engine objects live on the main thread only.
#pragma once

#include <cassert>
#include <cstddef>
#include <utility>

namespace kv {

class Ref {
 public:
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;

  void retain() { ++m_refs; }
  void release() {
    assert(m_refs > 0);
    if (--m_refs == 0) delete this;
  }
  int referenceCount() const { return m_refs; }

 protected:
  Ref() = default;
  virtual ~Ref() = default;

 private:
  int m_refs = 0;
};

// Owning handle: retains on copy, releases on destruction. Raw pointers never own.
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}
  RefPtr(T* p) : m_ptr(p) {
    if (m_ptr) m_ptr->retain();
  }
  RefPtr(const RefPtr& o) : RefPtr(o.m_ptr) {}
  RefPtr(RefPtr&& o) noexcept : m_ptr(std::exchange(o.m_ptr, nullptr)) {}
  template <class U>
  RefPtr(const RefPtr<U>& o) : RefPtr(static_cast<T*>(o.get())) {}
  ~RefPtr() {
    if (m_ptr) m_ptr->release();
  }
  RefPtr& operator=(RefPtr o) noexcept {
    std::swap(m_ptr, o.m_ptr);
    return *this;
  }

  T* get() const { return m_ptr; }
  T* operator->() const { return m_ptr; }
  T& operator*() const { return *m_ptr; }
  explicit operator bool() const { return m_ptr != nullptr; }
  operator T*() const { return m_ptr; }
  void reset() { *this = RefPtr(); }

 private:
  T* m_ptr = nullptr;
};

// Creates a T and hands back the first owning handle.
template <class T, class... Args>
RefPtr<T> makeRef(Args&&... args) {
  return RefPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace kv
