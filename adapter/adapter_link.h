// The link owner: the adapter link thread, the request path to it, and the
// link's open and close notices.
//
// Start creates and starts the link thread. The link never waits for the main
// thread: every good frame goes into a frame queue (link::FrameQueue's bound
// and overflow rule), and the main thread's frame pump takes the frames out
// in arrival order, each after the messages waiting in its queue have been
// dispatched, and hands each to `on_frame`. The pump runs from the message
// loop and from every modal loop of the system (a window move, a menu, a
// box), so frames are acted on there too. Errors raised while a frame is
// handled are shown once its handling has ended. Each open and close of the
// adapter waits in the same queue, in its place among the frames, and is told
// to the listeners when the pump reaches it: a close after the frames read
// before it. docs/threads.md has the whole picture.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "core/program.h"
#include "framework/forms.h"
#include "link/frame_queue.h"
#include "link/usb_thread.h"
#include "platform/platform.h"

namespace zx {

class AdapterLink : public Adapter {
 public:
  // The whole receive buffer, and how much of it the frame filled.
  using FrameHandler = std::function<void(std::span<const std::uint8_t> body, std::size_t length)>;

  AdapterLink(fw::Application& app, Platform& platform);
  ~AdapterLink() override;

  // Creates the link thread at below-normal priority and lets it open the
  // adapter. `on_frame` must outlive the link.
  void Start(FrameHandler on_frame);
  // The end of the program: frames that wait are dropped, the thread is asked
  // to end and waited for a little (kLinkExitWait); a thread still inside a
  // driver call is left to end alone.
  void Stop();
  // Told on the link thread of what passes, for a recording (the link's
  // tap: frames read, requests written, opens, closes). Before Start; not
  // reached once Stop has returned.
  using Tap = std::function<void(link::RecordKind kind, const std::uint8_t* bytes, std::size_t n)>;
  void SetTap(Tap tap) { tap_ = std::move(tap); }
  // Told on the main thread of every open (true) and close (false).
  void OnTransition(std::function<void(bool open)> listener);
  // A device has arrived: the link looks for the adapter at once.
  void DeviceArrived();
  // The system is about to sleep: frames that wait are dropped and no more
  // are taken, the adapter is closed, waiting a little for it, and nothing
  // is opened until Resume.
  void Suspend();
  // Awake again: the adapter is looked for at once, and again while it comes back.
  void Resume();
  // How long Suspend waits for the adapter to be closed.
  static constexpr std::chrono::milliseconds kSuspendWait{500};

  void PlaceRequest(std::uint8_t code, std::uint8_t arg) override;
  bool IsOpen() const override;
  void SetLinkEnabled(bool enabled) override;
  bool DriverFound() const override { return driver_found_; }

  // How long the end of the program waits for the link thread to close the
  // adapter. The thread looks at the request at least every 10 ms; a driver
  // that hangs in a call must not keep the process alive.
  static constexpr std::chrono::milliseconds kLinkExitWait{250};
  void SetLinkExitWait(std::chrono::milliseconds wait) { link_exit_wait_ = wait; }

  link::USBThread& Link() { return *link_; }
  bool has_link() const { return link_ != nullptr; }

 private:
  void Transition(bool open);
  // Link thread: the frame in the link's receive buffer joins the queue.
  void QueueFrame();
  // Main thread: acts on the waiting frames, in order (see the top).
  void HandleFrames();
  // Posts a pump when frames wait and none is posted; under frames_mutex_.
  void PostPump();
  // Drops what waits; with `accept` false also what comes until it is true.
  void SetAcceptFrames(bool accept);

  fw::Application& app_;
  Platform& platform_;
  FrameHandler on_frame_;
  std::unique_ptr<link::USBThread> link_;
  bool driver_found_ = false;
  link::USBThread* reading_ = nullptr;  // set before the thread starts, for its hooks
  std::mutex frames_mutex_;  // guards the three below between the link thread and the pump
  link::FrameQueue frames_;
  std::uint64_t pump_posted_ = 0;  // the posted pump that waits to run; 0: none
  bool accept_frames_ = true;    // false while the system sleeps and after Stop
  bool overflow_logged_ = false;
  std::chrono::milliseconds link_exit_wait_ = kLinkExitWait;
  std::vector<std::function<void(bool)>> listeners_;
  // Set until Stop: a notice the pump reaches after it is told to nobody.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The link thread's way to the support log. Shared with the thread, so that
  // a thread the end of the program leaves behind finds it closed instead of
  // reaching a platform that is gone.
  struct LinkLog {
    std::mutex mutex;
    Platform* platform = nullptr;
    Tap tap;  // cleared with the platform
  };
  Tap tap_;
  std::shared_ptr<LinkLog> link_log_;
};

}  // namespace zx
