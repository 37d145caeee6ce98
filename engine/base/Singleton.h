// Singleton<T>: how every process-wide engine service is owned (director, settings, files,
// texture cache, fonts, HTTP client). The instance is made on first use and owned here;
// destroy() ends it (tests, a host tearing its surface down) and the next use makes a fresh one.
// The slot itself is never destroyed: a service ends when its owner ends it, never during static
// destruction after main returns, when GL contexts, views and threads may be gone already.
// A service with a private constructor and destructor befriends Singleton<Itself>.
#pragma once

#include <memory>
#include <utility>

namespace kv {

template <class T>
class Singleton {
 public:
  // The instance, made with T() when there is none.
  static T* get() {
    if (!slot()) slot().reset(new T());
    return slot().get();
  }
  // The instance or null; never makes one (destructors and teardown use it).
  static T* existing() { return slot().get(); }
  // Ends the instance there is and puts a new T(args...) in its place.
  template <class... Args>
  static T* replace(Args&&... args) {
    destroy();
    slot().reset(new T(std::forward<Args>(args)...));
    return slot().get();
  }
  // Ends the instance. existing() is already null while its destructor runs.
  static void destroy() { slot().reset(); }

 private:
  struct Deleter {
    void operator()(T* instance) const { Singleton::end(instance); }
  };
  static void end(T* instance) { delete instance; }
  static std::unique_ptr<T, Deleter>& slot() {
    static auto* owner = new std::unique_ptr<T, Deleter>();
    return *owner;
  }
};

}  // namespace kv
