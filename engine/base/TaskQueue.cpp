#include "engine/base/TaskQueue.h"

namespace kv {

void TaskQueue::setWakeHandler(WakeHandler wake) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_wake = wake;
}

void TaskQueue::post(Task task) {
  WakeHandler wake = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tasks.push_back(std::move(task));
    wake = m_wake;
  }
  if (wake) wake();
}

int TaskQueue::drain() {
  std::deque<Task> batch;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Takes the whole batch at once, so tasks run unlocked and may post more without deadlock.
    batch.swap(m_tasks);
  }
  for (auto& task : batch)
    task();
  return static_cast<int>(batch.size());
}

size_t TaskQueue::pending() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_tasks.size();
}

void TaskQueue::clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_tasks.clear();
}

}  // namespace kv
