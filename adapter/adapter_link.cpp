#include "adapter/adapter_link.h"

#include <exception>
#include <string>
#include <thread>

namespace zx {

AdapterLink::AdapterLink(fw::Application& app, Platform& platform) : app_(app), platform_(platform) {}

AdapterLink::~AdapterLink() { Stop(); }

void AdapterLink::Start(FrameHandler on_frame) {
  if (link_) return;
  on_frame_ = std::move(on_frame);
  link::USBThread::Hooks hooks;
  hooks.deliver = [this] {
    app_.Synchronize([this] {
      // Caught here, inside the scope: a box raised by this frame, or by a
      // message the handler dispatches first, waits until the link is free.
      fw::Application::DeferredErrors defer(app_);
      in_frame_ = true;
      try {
        if (on_frame_) on_frame_(link_->RxBuf, link_->RxLen);
      } catch (...) {
        app_.HandleException(std::current_exception());
      }
      in_frame_ = false;
    });
  };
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
  std::weak_ptr<bool> alive = alive_;
  hooks.transition = [this, alive](bool open) {
    app_.Post([this, alive, open] {
      if (!alive.expired()) Transition(open);
    });
  };
  const d2xx::Functions& driver = platform_.Driver();
  driver_found_ = driver.complete();
  platform_.Log(platform_.DriverReport());
  link_ = std::make_unique<link::USBThread>(driver, std::move(hooks));
  link_->Start([this] { platform_.SetCurrentThreadBelowNormal(); });
  link_->LinkEnabled = 1;
}

void AdapterLink::Stop() {
  if (!link_) return;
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
  // Inside a frame's hand-over the link cannot close before we return.
  if (in_frame_) {
    link_->Suspend();
    return;
  }
  // The link stops waiting while it is in a hand-over: one that has just come
  // back from ours is out of it a moment later, one whose next frame waits
  // for us cannot close before we return. Asked again until the bound.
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
  if (link_) link_->Resume();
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
  if (link_) link_->LinkEnabled.store(enabled ? 1 : 0);
}

}  // namespace zx
