#include "framework/headless.h"

#include <chrono>

namespace fw {

namespace {
class NullTimerPeer : public TimerPeer {
 public:
  void Changed() override {}
};
class RecordingTrayPeer : public TrayPeer {
 public:
  explicit RecordingTrayPeer(std::vector<Balloon>& balloons) : balloons_(balloons) {}
  void Changed() override {}
  void ShowBalloon(const Balloon& balloon) override { balloons_.push_back(balloon); }

 private:
  std::vector<Balloon>& balloons_;
};

using DrawCall = HeadlessBackend::DrawCall;

class RecordingCanvas : public CanvasPeer {
 public:
  explicit RecordingCanvas(std::vector<DrawCall>& calls) : calls_(calls) {}
  void MoveTo(const Canvas& c, int x, int y) override { Add(c, DrawCall::Op::kMoveTo, x, y, 0, 0); }
  void LineTo(const Canvas& c, int x, int y) override { Add(c, DrawCall::Op::kLineTo, x, y, 0, 0); }
  void Rectangle(const Canvas& c, int l, int t, int r, int b) override { Add(c, DrawCall::Op::kRectangle, l, t, r, b); }
  void Ellipse(const Canvas& c, int l, int t, int r, int b) override { Add(c, DrawCall::Op::kEllipse, l, t, r, b); }
  void TextBox(const Canvas& c, int l, int t, int r, int b, int, const std::wstring& text) override {
    Add(c, DrawCall::Op::kText, l, t, r, b);
    calls_.back().text = text;
  }

 private:
  void Add(const Canvas& c, DrawCall::Op op, int a, int b, int cc, int d) {
    calls_.push_back({op, a, b, cc, d, c.pen(), c.brush()});
  }
  std::vector<DrawCall>& calls_;
};

// No window, only a handle that differs from every other form's.
class HandlePeer : public ControlPeer {
 public:
  explicit HandlePeer(std::uint64_t handle) : handle_(handle) {}
  void Changed(Prop) override {}
  std::uint64_t Handle() const override { return handle_; }

 private:
  std::uint64_t handle_;
};
}  // namespace

void HeadlessBackend::CreateWindows(Form& form) {
  next_handle_ += 0x10;
  form.AttachPeer(std::make_unique<HandlePeer>(next_handle_));
  form.canvas().AttachPeer(std::make_unique<RecordingCanvas>(drawn_[&form]));
}

void HeadlessBackend::DestroyWindows(Form& form) {
  form.canvas().DetachPeer();
  drawn_.erase(&form);
  form.DetachPeer();
}

std::unique_ptr<TimerPeer> HeadlessBackend::CreateTimer(Timer&) {
  return std::make_unique<NullTimerPeer>();
}

std::unique_ptr<TrayPeer> HeadlessBackend::CreateTray(TrayIcon&, Form&) {
  ++trays_shown_;
  return std::make_unique<RecordingTrayPeer>(balloons_);
}

void HeadlessBackend::RunLoop() {
  int seen = quit_requests_;
  while (quit_requests_ == seen && AnyPosted()) ProcessMessages();
  // A quit posted before the loop started ends it at once, as on Win32.
}

void HeadlessBackend::PostQuit() { ++quit_requests_; }

void HeadlessBackend::Post(std::function<void()> message) {
  std::lock_guard<std::mutex> lock(posted_mutex_);
  posted_.push_back(std::move(message));
}

bool HeadlessBackend::AnyPosted() {
  std::lock_guard<std::mutex> lock(posted_mutex_);
  return !posted_.empty();
}

void HeadlessBackend::ProcessMessages() {
  hand_overs_.RunPending();
  DispatchWaiting();
}

void HeadlessBackend::DispatchWaiting() {
  // Only what is waiting now; a message posted by a handler waits for the next round.
  size_t count;
  {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    count = posted_.size();
  }
  for (size_t i = 0; i < count; ++i) {
    std::function<void()> message;
    {
      std::lock_guard<std::mutex> lock(posted_mutex_);
      if (posted_.empty()) break;
      message = std::move(posted_.front());
      posted_.pop_front();
    }
    message();
  }
}

bool HeadlessBackend::RunOneHandOver(int timeout_ms) {
  return hand_overs_.RunOne(std::chrono::milliseconds(timeout_ms));
}

void HeadlessBackend::RunOnMainThread(const std::function<void()>& task) { hand_overs_.Call(task, {}); }

std::uint64_t HeadlessBackend::PostFromWorker(std::function<void()> task) {
  return hand_overs_.Post(std::move(task), {});
}

bool HeadlessBackend::WithdrawPosted(std::uint64_t id) { return hand_overs_.Withdraw(id); }

void HeadlessBackend::CancelMainThreadCalls() { hand_overs_.Cancel(); }

void HeadlessBackend::ShowError(const std::wstring& caption, const std::wstring& text) {
  errors_.push_back({caption, text});
}

}  // namespace fw
