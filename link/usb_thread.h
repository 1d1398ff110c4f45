// The adapter link: the worker thread that finds, opens, configures and serves
// the adapter, and the queue through which the main thread sends requests.
//
// Contract:
// - Execute() is the thread body. It looks for a device, opens the adapter by
//   its description while LinkEnabled is 1, configures the line and serves it:
//   every good frame is given to `deliver`, which copies it for the main
//   thread and returns at once (the link never waits for the main thread;
//   docs/threads.md), then every waiting request is written.
// - Looking for the adapter: while a device is listed, every 10 ms; while none
//   is, about once a second, and at once after DeviceArrived(). While a listed
//   device refuses to open, retries slow down from 0.25 s to 1 s apart and are
//   never closer than 0.25 s, arrivals or not; the support log says so once
//   until an open succeeds. A bad checksum or a release still reopens at the
//   next 10 ms look.
// - RxBuf is written only by the link thread and read only inside `deliver`.
// - Requests (PlaceRequest, any thread) wait in a RequestQueue and each goes
//   out once, in order, as its own frame, right after a hand-over or while the
//   line is idle. A request placed while a send is under way waits for the
//   next one. Across a close only the latest request of each kind waits
//   (RequestQueue::KeepLatestOfEachKind), and a request placed while the
//   adapter is closed is held by the same rule.
// - A write that the driver refuses or that comes out short closes the
//   adapter as a failed queue check does; the request is written again once
//   after the reopen (a status request is not: the next poll asks again).
// - A release (SetLinkEnabled(false)) closes an open adapter at once, frames
//   or no frames on the bus: the byte wait looks at it between bytes and a
//   release ends an idle wait.
// - DeviceOpen is written only by the link thread, LinkEnabled only by the owner.
// - Terminate() may be called from any thread and ends every wait of the link
//   at once. The thread sees it after each device look, at the start of each
//   serving cycle, in the byte wait, and before each hand-over: a frame that
//   completes after the request is not delivered. When the adapter is open it
//   is closed before Execute() returns.
// - Suspend() closes an open adapter as soon as the link thread sees it (at
//   the same points as the termination request) and opens nothing until
//   Resume(), which looks for the adapter at once and then under the retry
//   rule above.
// - The hooks that reach the owner's objects (deliver, the priority call) run
//   only while no termination has been requested, inside one gate; Abandon()
//   closes that gate, so an owner may be destroyed while the thread is still
//   inside a driver call.
// - After the line settings every open sets the USB chip to send what it holds
//   as soon as an end mark arrives and otherwise within 2 ms, and asks the
//   driver to signal received bytes. The idle byte wait then blocks on that
//   signal, on a placed request and on the termination request, with a
//   watchdog bound; without the signal it polls every 5 ms (a request or the
//   termination request may then wait for the end of the current 5 ms,
//   as the port allows). Each of the three
//   calls is optional: a driver that lacks one or refuses it leaves the link
//   working without it.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/codec.h"
#include "link/recording.h"
#include "link/request_queue.h"
#include "platform/d2xx.h"
#include "platform/wait_port.h"

namespace zx::link {

constexpr char kAdapterDescription[] = "Zarvex adapter";

class USBThread {
 public:
  struct Hooks {
    // Takes the frame in RxBuf (RxLen bytes) for the main thread, on the link
    // thread, and returns at once: it must never wait for the main thread.
    // May throw; the link catches what comes back and carries on.
    std::function<void()> deliver;
    // The thread's waits when there is no `wait` port (device looks, the 5 ms
    // idle wait); empty for real waits, which Terminate() and the other
    // wake-ups end early. Tests pass a fake clock.
    std::function<void(std::uint32_t ms)> sleep;
    // One line for the support log: the adapter opened, closed and why, an open
    // that failed, a request that a full queue dropped. Never called per frame;
    // called on the link thread and, for the queue, on the placing thread. May
    // be empty.
    std::function<void(const std::string&)> log;
    // The system's waits and wake-ups (the platform's). Null: the waits are
    // `sleep`'s, which nothing ends early, or without it waits of the link's
    // own that its wake-ups end.
    std::shared_ptr<WaitPort> wait;
    // Told once per run about each optional driver call that was refused; may
    // be empty.
    std::function<void(const char* what)> note;
    // Told on the link thread when the adapter has been opened and configured
    // (true) and when it has been closed (false), once each, in that order; an
    // owner posts it on to its own thread. Not called once termination has been
    // requested. May be empty.
    std::function<void(bool open)> transition;
    // Milliseconds on a steady clock, read only to learn what is left of a wait
    // that ended early, and when an open was last refused. Empty: the
    // system's. Tests that script the waits pass their script's clock.
    std::function<std::uint64_t()> now;
    // Told on the link thread of what passes, for a recording: each frame
    // read (its body with the checksum byte, a bad one too), each request
    // written (its payload), each open and each close (the reason's text).
    // It must return at once (a recorder queues it) and not throw. May be
    // empty.
    std::function<void(RecordKind kind, const std::uint8_t* bytes, std::size_t n)> tap;
  };

  USBThread(const d2xx::Functions& ft, Hooks hooks);
  ~USBThread();
  USBThread(const USBThread&) = delete;
  USBThread& operator=(const USBThread&) = delete;

  // The thread body; returns after a termination request has been seen.
  void Execute();

  // Starts Execute() on its own thread at below-normal priority.
  // `set_priority` runs first on the new thread (the platform's priority call).
  void Start(std::function<void()> set_priority);
  // Sets the termination request and ends a wait in progress.
  void Terminate();
  bool Terminated() const { return terminated_.load(); }
  // Waits up to `wait` for the thread body to return; true if it has (the
  // thread is then joined), and at once when Start() was never called. When it
  // has not, the owner hands the object to Abandon(). The destructor sets the
  // termination request and joins.
  bool WaitFor(std::chrono::milliseconds wait);
  // For a thread that did not stop within the owner's wait (still inside a
  // driver call): sets the termination request, waits for a hand-over under
  // way to return (so the owner's calls into the main thread must have been
  // released first, and this must not run inside one), and from then on the
  // thread reaches nothing of the owner's. The object frees itself when the
  // thread body returns; the end of the process stops it otherwise.
  static void Abandon(std::unique_ptr<USBThread> link);

  // Queues a request for the adapter (RequestQueue's rules) and wakes an idle
  // link to write it. Any thread. The first time a full queue drops one, the
  // support log says so; later drops of the run are not logged.
  void PlaceRequest(std::uint8_t code, std::uint8_t arg);
  // What waits to be written, oldest first; TakeRequests takes it all, as the
  // link's sends would. For tests of the writers.
  bool RequestWaiting() const;
  std::vector<Request> WaitingRequests() const;
  std::vector<Request> TakeRequests();

  // The owner has heard of a device arrival (WM_DEVICECHANGE,
  // DBT_DEVICEARRIVAL): the link looks at the device list at once, or as
  // soon as the retry rule lets it. Any thread.
  void DeviceArrived();
  // The system is about to sleep: the link closes an open adapter and opens
  // nothing until Resume(). Returns at once when `wait` is 0; otherwise waits
  // up to `wait` until the link holds nothing open and true if it does by
  // then. While the link is inside `deliver` it returns false at once; the
  // owner asks again. Main thread.
  bool Suspend(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  // The system has woken: the link looks for the adapter at once and keeps
  // trying while the device comes back. Main thread.
  void Resume();

  // The owner lets the link hold the adapter (true) or releases it (false);
  // an idle link hears of it at once. Any thread.
  void SetLinkEnabled(bool enabled);

  // Link-thread operations (public for tests). SendFrame writes the oldest
  // waiting request as one frame and its 0x00.
  enum class Sent { kNothing, kWritten, kFailed };
  Sent SendFrame();
  std::int32_t ReceiveFrame();
  static void ClearBuffer(std::uint8_t* buffer, int n);

  // ReceiveFrame results.
  static constexpr std::int32_t kFrameGood = 0;
  static constexpr std::int32_t kBadChecksum = -4;
  static constexpr std::int32_t kDriverFailure = -1;
  // The byte wait saw the termination request; the serve loop closes and ends.
  static constexpr std::int32_t kTerminating = -2;
  // The byte wait saw a suspend; the serve loop closes.
  static constexpr std::int32_t kSuspending = -3;
  // A write failed in the byte wait; the serve loop closes.
  static constexpr std::int32_t kWriteFailed = -5;
  // The byte wait saw the release; the serve loop closes.
  static constexpr std::int32_t kReleasedByOwner = -6;

  // Why serving ended, as the support log gives it.
  enum class CloseReason { kTerminating, kBadChecksum, kDriverFailure, kReleased, kSuspending, kWriteFailed };
  static const char* ReasonText(CloseReason reason);
  // The longest idle wait while the driver signals received bytes: what a lost
  // signal or an unplug that the driver does not signal costs at most.
  static constexpr std::uint32_t kWatchdogMs = 500;
  // Between looks at the device list: while a device is listed, and while
  // none is.
  static constexpr std::uint32_t kPollMs = 10;
  static constexpr std::uint32_t kNothingListedMs = 1000;
  // Between opens that a listed device refuses: the first gap, doubled after
  // each refusal up to the last.
  static constexpr std::uint32_t kRetryFirstMs = 250;
  static constexpr std::uint32_t kRetryMaxMs = 1000;

  // Fields shared with the main thread.
  std::array<std::uint8_t, kRxBufSize> RxBuf{};
  // How many bytes of RxBuf the frame being handed over filled, its checksum
  // included; the rest are zeros.
  std::size_t RxLen = 0;
  std::atomic<std::int32_t> DeviceOpen{0};
  std::atomic<std::uint8_t> LinkEnabled{0};

 private:
  void DeliverFrame();
  // Waits until a device is open (true) or the termination request (false).
  bool FindAndOpen();
  // Waits `ms` before the next look, less when DeviceArrived() or Resume()
  // asks for one sooner; returns early on termination and on a suspend.
  void WaitToLook(std::uint32_t ms);
  // FT_OpenEx by the description; on a refusal, the next retry's gap.
  bool TryOpen();
  // Holds nothing open and waits until Resume(); false on termination.
  bool WaitWhileSuspended();
  // Tells a waiting Suspend() that nothing is open as of the latest suspend.
  void NoteQuiet();
  bool SuspendSeen() const { return suspends_.load() != served_suspends_; }
  std::uint64_t Now() const;
  // Serves the open adapter until it has to be closed.
  CloseReason Serve();
  // Writes what waits, at most one queue's worth; false when a write failed.
  bool SendWaiting();
  void Log(const std::string& line);
  // One byte into rx_bytes_[0]: 0, kDriverFailure, kTerminating, kSuspending,
  // kWriteFailed or kReleasedByOwner.
  std::int32_t WaitByte();
  // The chip's settings and the driver's receive signal after an open.
  void ConfigureWaiting();
  void NoteOnce(unsigned bit, const char* what);
  void TellTransition(bool open);
  void Tap(RecordKind kind, const std::uint8_t* bytes = nullptr, std::size_t n = 0);

  d2xx::Functions ft_;
  bool driver_ = false;  // ft_ complete; otherwise the link acts as if nothing were attached
  Hooks hooks_;
  std::shared_ptr<WaitPort> port_;
  bool events_ = false;   // the driver signals received bytes on port_'s event
  unsigned noted_ = 0;    // refusals already told to hooks_.note
  d2xx::Handle handle_ = nullptr;
  std::uint32_t device_count_ = 0;
  std::uint32_t retry_ms_ = 0;          // gap after the last refused open; 0: none refused
  std::uint64_t refused_at_ = 0;        // Now() of the last refused open
  bool refusal_logged_ = false;         // said once until an open succeeds
  std::size_t oversized_ = 0;           // over-long frames dropped while open
  std::unique_ptr<std::uint8_t[]> tx_bytes_;  // kTxBufSize
  std::unique_ptr<std::uint8_t[]> rx_bytes_;  // kRxByteBufSize
  std::atomic<bool> terminated_{false};
  mutable std::mutex queue_mutex_;  // guards queue_ between the writers and SendFrame
  RequestQueue queue_;
  std::optional<Request> retry_;  // put back after a failed write; link thread only
  std::atomic<bool> overflow_logged_{false};
  // Wake-ups for the device look: a device arrived or the system woke (look
  // now), and the system woke (start the retries afresh).
  std::atomic<bool> look_now_{false};
  std::atomic<bool> resumed_{false};
  // Suspend: the owner counts its calls and sets the flag; the link closes
  // when the count differs from the one it opened under (a suspend and resume
  // that it never saw still close the old handle), and tells in quiet_for_
  // the count as of which it holds nothing open.
  std::atomic<bool> suspended_{false};
  std::atomic<std::uint64_t> suspends_{0};
  std::uint64_t served_suspends_ = 0;  // link thread only
  std::mutex state_mutex_;
  std::condition_variable state_cv_;
  std::uint64_t quiet_for_ = 0;    // under state_mutex_
  bool handing_over_ = false;      // under state_mutex_
  // Held while a hook that reaches the owner runs; taken by Abandon().
  std::mutex owner_gate_;
  std::thread thread_;
  std::mutex done_mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  bool abandoned_ = false;  // the thread frees the object when its body returns
};

}  // namespace zx::link
