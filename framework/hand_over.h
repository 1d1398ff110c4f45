// Worker threads' synchronous calls into the main thread.
//
// A worker's Call queues its task and blocks until the main thread has run it
// (RunPending / RunOne), or until Cancel, whichever comes first. A task the main
// thread has already taken is always waited for, because it lives in the
// worker's frame; after Cancel, new calls return at once without running. The
// backends add only how the main thread is woken.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace fw {

class HandOverQueue {
 public:
  // Worker side. `wake` runs after the task is queued, before the wait.
  void Call(const std::function<void()>& task, const std::function<void()>& wake);
  // Main thread: runs every task waiting now.
  void RunPending();
  // Main thread: waits up to `timeout` for a task and runs it; false if none came.
  bool RunOne(std::chrono::milliseconds timeout);
  // Releases every waiting worker; later calls return at once.
  void Cancel();

 private:
  struct Entry {
    const std::function<void()>* task;
    bool taken = false;
    bool done = false;
  };
  // Runs the front entry with the lock released and marks it done.
  void RunFront(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Entry*> entries_;
  bool cancelled_ = false;
};

}  // namespace fw
