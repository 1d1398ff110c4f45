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
  if (!entry.done) Erase(&entry);
}

std::uint64_t HandOverQueue::Post(std::function<void()> task, const std::function<void()>& wake) {
  std::uint64_t id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancelled_) return 0;
    id = next_id_++;
    auto entry = std::make_unique<Entry>(Entry{nullptr});
    entry->id = id;
    entry->posted = std::move(task);
    entry->task = &entry->posted;
    entries_.push_back(entry.get());
    posted_[id] = std::move(entry);
    cv_.notify_all();
  }
  if (wake) wake();
  return id;
}

bool HandOverQueue::Withdraw(std::uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = posted_.find(id);
  if (it == posted_.end() || it->second->taken) return false;
  Erase(it->second.get());
  posted_.erase(it);
  return true;
}

void HandOverQueue::Erase(const Entry* entry) {
  entries_.erase(std::remove(entries_.begin(), entries_.end(), entry), entries_.end());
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
  if (entry->id != 0) {
    posted_.erase(entry->id);
    return;
  }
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
  // Posted tasks that wait are dropped; a called one goes back to its worker.
  for (auto it = posted_.begin(); it != posted_.end();) {
    if (it->second->taken) {
      ++it;
      continue;
    }
    Erase(it->second.get());
    it = posted_.erase(it);
  }
  cv_.notify_all();
}

}  // namespace fw
