#include "adapter/adapter_link.h"

#include <exception>
#include <optional>
#include <string>
#include <thread>

namespace zx {

AdapterLink::AdapterLink(fw::Application& app, Platform& platform) : app_(app), platform_(platform) {}

AdapterLink::~AdapterLink() { Stop(); }

void AdapterLink::Start(FrameHandler on_frame) {
  if (link_) return;
  on_frame_ = std::move(on_frame);
  SetAcceptFrames(true);
  link::USBThread::Hooks hooks;
  hooks.deliver = [this] { QueueFrame(); };
  hooks.wait = platform_.LinkWait();
  link_log_ = std::make_shared<LinkLog>();
  link_log_->platform = &platform_;
  hooks.log = [log = link_log_](const std::string& line) {
    std::lock_guard<std::mutex> lock(log->mutex);
    if (log->platform) log->platform->Log(line);
  };
  if (tap_) {
    link_log_->tap = tap_;
    hooks.tap = [log = link_log_](link::RecordKind kind, const std::uint8_t* bytes, std::size_t n) {
      std::lock_guard<std::mutex> lock(log->mutex);
      if (log->tap) log->tap(kind, bytes, n);
    };
  }
  // A chip setting or the receive signal that the driver refused, once each.
  hooks.note = [log = hooks.log](const char* what) { log(std::string("driver: ") + what); };
  // In its place among the frames: a close is acted on after the frames read
  // before it, or a touch from before it would press again what the close let
  // go of. The link calls no hook once it is told to end (Stop).
  hooks.transition = [this](bool open) {
    std::lock_guard<std::mutex> lock(frames_mutex_);
    frames_.PushNotice(open ? link::Notice::kOpened : link::Notice::kClosed);
    PostPump();
  };
  const d2xx::Functions& driver = platform_.Driver();
  driver_found_ = driver.complete();
  platform_.Log(platform_.DriverReport());
  link_ = std::make_unique<link::USBThread>(driver, std::move(hooks));
  reading_ = link_.get();
  link_->Start([this] { platform_.SetCurrentThreadBelowNormal(); });
  link_->LinkEnabled = 1;
}

void AdapterLink::QueueFrame() {
  link::FrameQueue::Pushed pushed;
  {
    std::lock_guard<std::mutex> lock(frames_mutex_);
    if (!accept_frames_) return;
    pushed = frames_.Push(reading_->RxBuf, reading_->RxLen);
    PostPump();
  }
  if (pushed != link::FrameQueue::Pushed::kQueued && !overflow_logged_) {
    overflow_logged_ = true;  // link thread only
    std::lock_guard<std::mutex> lock(link_log_->mutex);
    if (link_log_->platform)
      link_log_->platform->Log("frame queue full (" + std::to_string(link::FrameQueue::kLimit) +
                               " waiting while the main thread was held up): " +
                               (pushed == link::FrameQueue::Pushed::kGaveWay ? "a touch position gave way"
                                                                              : "a frame was dropped") +
                               "; later ones are not logged");
  }
}

void AdapterLink::PostPump() {
  if (pump_posted_ != 0 || frames_.empty()) return;
  pump_posted_ = app_.backend().PostFromWorker([this] {
    {
      std::lock_guard<std::mutex> lock(frames_mutex_);
      pump_posted_ = 0;
    }
    HandleFrames();
  });
}

void AdapterLink::HandleFrames() {
  for (;;) {
    {
      // Done: what waits in the main thread's queue is the loop's again.
      std::lock_guard<std::mutex> lock(frames_mutex_);
      if (frames_.empty()) return;
    }
    // Looked at first: with nothing waiting, a frame costs no more calls to
    // the system than its own.
    const bool messages = app_.backend().MessagesWaiting();
    if (messages) {
      // What waits has a pump posted before the dispatch below: a modal loop
      // entered there (the move loop that the last frame's press started,
      // a menu) runs it and acts on the frames inside the loop.
      std::lock_guard<std::mutex> lock(frames_mutex_);
      PostPump();
    }
    // A box raised by a frame, or by a message dispatched before it, comes
    // once the frame has been handled.
    fw::Application::DeferredErrors defer(app_);
    // What waits goes first, the input the previous frame injected among it:
    // a click on the calibration button opens the calibration screen before
    // the next touch is taken, which is then a calibration point.
    if (messages) app_.DispatchWaiting();
    std::optional<link::Frame> frame;
    {
      std::lock_guard<std::mutex> lock(frames_mutex_);
      // No modal loop took it: this loop goes on instead.
      if (pump_posted_ != 0 && app_.backend().WithdrawPosted(pump_posted_)) pump_posted_ = 0;
      if (!accept_frames_) frames_.Clear();
      frame = frames_.Take();
      if (!frame) return;
    }
    try {
      if (frame->notice != link::Notice::kNone) {
        if (alive_) Transition(frame->notice == link::Notice::kOpened);
      } else if (on_frame_) {
        on_frame_(frame->body, frame->length);
      }
    } catch (...) {
      app_.HandleException(std::current_exception());
    }
  }
}

void AdapterLink::SetAcceptFrames(bool accept) {
  std::lock_guard<std::mutex> lock(frames_mutex_);
  accept_frames_ = accept;
  frames_.Clear();
}

void AdapterLink::Stop() {
  if (!link_) return;
  SetAcceptFrames(false);
  alive_.reset();
  link_->Terminate();
  // A hand-over that waits for this thread would never be taken now.
  app_.backend().CancelMainThreadCalls();
  // Still inside a driver call after the wait: from now on the thread reaches
  // nothing of ours, the support log included, and it frees its object when
  // the call returns.
  if (!link_->WaitFor(link_exit_wait_)) {
    {
      std::lock_guard<std::mutex> lock(link_log_->mutex);
      link_log_->platform = nullptr;
      link_log_->tap = nullptr;
    }
    link::USBThread::Abandon(std::move(link_));
  }
  link_.reset();
}

void AdapterLink::OnTransition(std::function<void(bool open)> listener) {
  listeners_.push_back(std::move(listener));
}

void AdapterLink::DeviceArrived() {
  if (link_) link_->DeviceArrived();
}

void AdapterLink::Suspend() {
  if (!link_) return;
  // Frames read before the sleep would press for a system whose input was
  // let go of for it.
  SetAcceptFrames(false);
  // The link stops waiting while it queues a frame, which takes a moment;
  // asked again until the bound.
  const auto deadline = std::chrono::steady_clock::now() + kSuspendWait;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (link_->Suspend(left)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  platform_.Log("the adapter was not closed before the system slept");
}

void AdapterLink::Resume() {
  if (!link_) return;
  SetAcceptFrames(true);
  link_->Resume();
}

void AdapterLink::Transition(bool open) {
  for (const auto& listener : listeners_) listener(open);
}

void AdapterLink::PlaceRequest(std::uint8_t code, std::uint8_t arg) {
  // Before the start nothing could carry it.
  if (link_) link_->PlaceRequest(code, arg);
}

bool AdapterLink::IsOpen() const { return link_ && link_->DeviceOpen.load() != 0; }

void AdapterLink::SetLinkEnabled(bool enabled) {
  if (link_) link_->SetLinkEnabled(enabled);
}

}  // namespace zx
