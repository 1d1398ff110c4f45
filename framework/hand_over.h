// Worker threads' calls into the main thread.
//
// A worker's Post queues a task of its own and returns at once; the main
// thread runs it (RunPending / RunOne) in turn with the calls, unless the
// poster withdraws it first. A worker's Call queues its task and blocks until
// the main thread has run it, or until Cancel, whichever comes first. A called
// task the main thread has already taken is always waited for, because it
// lives in the worker's frame. Cancel drops the posted tasks that wait; after
// it, new calls and posts return at once without running. The backends add
// only how the main thread is woken.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace fw {

class HandOverQueue {
 public:
  // Worker side. `wake` runs after the task is queued, before the wait.
  void Call(const std::function<void()>& task, const std::function<void()>& wake);
  // Any thread; never waits for the main thread. `wake` runs after the task is
  // queued. The result names the task for Withdraw; 0 when cancelled.
  std::uint64_t Post(std::function<void()> task, const std::function<void()>& wake);
  // Takes a posted task back; false once the main thread has taken it.
  bool Withdraw(std::uint64_t id);
  // Main thread: runs every task waiting now.
  void RunPending();
  // Main thread: waits up to `timeout` for a task and runs it; false if none came.
  bool RunOne(std::chrono::milliseconds timeout);
  // Releases every waiting worker and drops the posted tasks; later calls
  // return at once.
  void Cancel();

 private:
  struct Entry {
    const std::function<void()>* task;
    bool taken = false;
    bool done = false;
    std::uint64_t id = 0;  // a posted task's; 0 for a call
    std::function<void()> posted;
  };
  // Runs the front entry with the lock released and marks it done.
  void RunFront(std::unique_lock<std::mutex>& lock);
  void Erase(const Entry* entry);

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Entry*> entries_;
  std::map<std::uint64_t, std::unique_ptr<Entry>> posted_;  // owns the posted entries
  std::uint64_t next_id_ = 1;
  bool cancelled_ = false;
};

}  // namespace fw
