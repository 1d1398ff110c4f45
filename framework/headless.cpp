#include "framework/headless.h"

#include <algorithm>
#include <chrono>

namespace fw {

namespace {
class NullTimerPeer : public TimerPeer {
 public:
  void Changed() override {}
};
class NullTrayPeer : public TrayPeer {
 public:
  void Changed() override {}
};
}  // namespace

void HeadlessBackend::CreateWindows(Form& form) { created_.push_back(&form); }

void HeadlessBackend::DestroyWindows(Form& form) {
  created_.erase(std::remove(created_.begin(), created_.end(), &form), created_.end());
}

std::unique_ptr<TimerPeer> HeadlessBackend::CreateTimer(Timer&) {
  return std::make_unique<NullTimerPeer>();
}

std::unique_ptr<TrayPeer> HeadlessBackend::CreateTray(TrayIcon&, Form&) {
  return std::make_unique<NullTrayPeer>();
}

void HeadlessBackend::RunLoop() {
  int seen = quit_requests_;
  while (quit_requests_ == seen && !posted_.empty()) ProcessMessages();
  // A quit posted before the loop started ends it at once, as on Win32.
}

void HeadlessBackend::PostQuit() { ++quit_requests_; }

void HeadlessBackend::Post(std::function<void()> message) { posted_.push_back(std::move(message)); }

void HeadlessBackend::ProcessMessages() {
  RunHandOvers();
  // Only what is waiting now; a message posted by a handler waits for the next round.
  size_t count = posted_.size();
  for (size_t i = 0; i < count && !posted_.empty(); ++i) {
    auto message = std::move(posted_.front());
    posted_.pop_front();
    message();
  }
}

void HeadlessBackend::RunHandOvers() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!hand_overs_.empty()) {
    HandOver* h = hand_overs_.front();
    hand_overs_.pop_front();
    h->taken = true;
    lock.unlock();
    h->task();
    lock.lock();
    h->done = true;
    cv_.notify_all();
  }
}

bool HeadlessBackend::RunOneHandOver(int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return !hand_overs_.empty(); })) {
    return false;
  }
  HandOver* h = hand_overs_.front();
  hand_overs_.pop_front();
  h->taken = true;
  lock.unlock();
  h->task();
  lock.lock();
  h->done = true;
  cv_.notify_all();
  return true;
}

void HeadlessBackend::RunOnMainThread(const std::function<void()>& task) {
  HandOver h{task};
  std::unique_lock<std::mutex> lock(mutex_);
  if (cancelled_) return;
  hand_overs_.push_back(&h);
  cv_.notify_all();
  // A task the main thread has taken is always waited for: it uses `h`.
  cv_.wait(lock, [&] { return h.done || (cancelled_ && !h.taken); });
  if (!h.done) {
    // Cancelled before the main thread took it: take it back out of the queue.
    hand_overs_.erase(std::remove(hand_overs_.begin(), hand_overs_.end(), &h), hand_overs_.end());
  }
}

void HeadlessBackend::CancelMainThreadCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  cancelled_ = true;
  cv_.notify_all();
}

void HeadlessBackend::ShowError(const std::wstring& caption, const std::wstring& text) {
  errors_.push_back({caption, text});
}

}  // namespace fw
