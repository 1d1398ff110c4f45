#include "framework/hand_over.h"

#include <algorithm>

namespace fw {

void HandOverQueue::Call(const std::function<void()>& task, const std::function<void()>& wake) {
  Entry entry{&task};
  std::unique_lock<std::mutex> lock(mutex_);
  if (cancelled_) return;
  entries_.push_back(&entry);
  cv_.notify_all();
  if (wake) wake();
  cv_.wait(lock, [&] { return entry.done || (cancelled_ && !entry.taken); });
  if (!entry.done) entries_.erase(std::remove(entries_.begin(), entries_.end(), &entry), entries_.end());
}

void HandOverQueue::RunFront(std::unique_lock<std::mutex>& lock) {
  Entry* entry = entries_.front();
  entries_.pop_front();
  entry->taken = true;
  lock.unlock();
  try {
    (*entry->task)();
  } catch (...) {
    // The task reports its own errors (Application::Synchronize); whatever is
    // left must not keep the worker blocked.
  }
  lock.lock();
  entry->done = true;
  cv_.notify_all();
}

void HandOverQueue::RunPending() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!entries_.empty()) RunFront(lock);
}

bool HandOverQueue::RunOne(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!cv_.wait_for(lock, timeout, [this] { return !entries_.empty(); })) return false;
  RunFront(lock);
  return true;
}

void HandOverQueue::Cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  cancelled_ = true;
  cv_.notify_all();
}

}  // namespace fw
