// The main-thread task queue: any thread posts, the director drains it at the start of each
// frame, in posting order. The only road by which work crosses threads.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace kv {

class TaskQueue {
 public:
  using Task = std::function<void()>;
  // Wakes a main thread that sleeps until there is work (a window waiting for events). Called
  // on the posting thread after each post, so it must be thread-safe and own nothing that can
  // go away (a plain function).
  using WakeHandler = void (*)();
  void setWakeHandler(WakeHandler wake);
  void post(Task task);
  // Runs every task posted before the call; tasks posted while draining wait for the next drain.
  int drain();
  size_t pending() const;
  void clear();

 private:
  mutable std::mutex m_mutex;
  std::deque<Task> m_tasks;
  WakeHandler m_wake = nullptr;
};

}  // namespace kv
