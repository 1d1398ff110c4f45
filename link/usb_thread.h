// The adapter link: the worker thread that finds, opens, configures and serves
// the adapter, and the one-request slot through which the main thread sends.
//
// Contract:
// - Execute() is the thread body. It polls for a device every 10 ms, opens the
//   adapter by its description while LinkEnabled is 1, configures the line and
//   serves it: every good frame is handed to the main thread through `deliver`
//   (which must run the main thread's handler and return only when it has), then
//   a waiting request is written.
// - RxBuf is written only by the link thread and read by the main thread only
//   inside the hand-over.
// - The request slot belongs to the main thread's writers (PlaceRequest); the last
//   writer wins. SendFrame takes one whole request; a request placed while a send
//   is under way stays waiting for the next send.
// - DeviceOpen is written only by the link thread, LinkEnabled only by the owner.
// - Terminate() may be called from any thread. The thread sees it after each
//   device poll, at the start of each serving cycle, in the byte wait, and
//   before each hand-over: a frame that completes after the request is not
//   delivered. When the adapter is open it is closed before Execute() returns.
// - The hooks that reach the owner's objects (deliver, the priority call) run
//   only while no termination has been requested, inside one gate; Abandon()
//   closes that gate, so an owner may be destroyed while the thread is still
//   inside a driver call.
// - After the line settings every open sets the USB chip to send what it holds
//   as soon as an end mark arrives and otherwise within 2 ms, and asks the
//   driver to signal received bytes. The idle byte wait then blocks on that
//   signal, on a request placed in the slot and on the termination request,
//   with a watchdog bound; without the signal it polls every 5 ms. Each of the
//   three calls is optional: a driver that lacks one or refuses it leaves the
//   link working without it.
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
#include <string>
#include <thread>

#include "link/codec.h"
#include "platform/d2xx.h"
#include "platform/wait_port.h"

namespace zx::link {

constexpr char kAdapterDescription[] = "Zarvex adapter";

class USBThread {
 public:
  struct Hooks {
    // Runs DeliverFrame on the main thread and waits until it has returned.
    // May throw; the link catches what comes back and carries on.
    std::function<void()> deliver;
    // The thread's sleeps (10 ms poll, 5 ms idle wait); empty for real sleeps.
    // Tests pass a fake clock.
    std::function<void(std::uint32_t ms)> sleep;
    // One line for the support log: the adapter opened, closed and why, an open
    // that failed. Never called per frame; may be empty.
    std::function<void(const std::string&)> log;
    // The system's waits and wake-ups (the platform's). Null: every wait is a
    // plain `sleep`, and nothing ends one early.
    std::shared_ptr<WaitPort> wait;
    // Told once per run about each optional driver call that was refused; may
    // be empty.
    std::function<void(const char* what)> note;
    // Told on the link thread when the adapter has been opened and configured
    // (true) and when it has been closed (false), once each, in that order; an
    // owner posts it on to its own thread. Not called once termination has been
    // requested. May be empty.
    std::function<void(bool open)> transition;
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

  // Main-thread writer of the request slot: TxLen, TxBuf, then TxPending last.
  void PlaceRequest(std::uint8_t code, std::uint8_t arg);

  // Link-thread operations (public for tests).
  void SendFrame();
  std::int32_t ReceiveFrame();
  static void ClearBuffer(std::uint8_t* buffer, int n);

  // ReceiveFrame results.
  static constexpr std::int32_t kFrameGood = 0;
  static constexpr std::int32_t kBadChecksum = -4;
  static constexpr std::int32_t kDriverFailure = -1;
  // The byte wait saw the termination request; the serve loop closes and ends.
  static constexpr std::int32_t kTerminating = -2;

  // Why serving ended, as the support log gives it.
  enum class CloseReason { kTerminating, kBadChecksum, kDriverFailure, kReleased };
  static const char* ReasonText(CloseReason reason);
  // The longest idle wait while the driver signals received bytes: what a lost
  // signal or an unplug that the driver does not signal costs at most.
  static constexpr std::uint32_t kWatchdogMs = 500;

  // Fields shared with the main thread.
  std::array<std::uint8_t, kRxBufSize> RxBuf{};
  std::array<std::uint8_t, 16> TxBuf{};
  std::uint8_t TxLen = 0;
  std::atomic<std::int32_t> TxPending{0};
  std::atomic<std::int32_t> DeviceOpen{0};
  std::atomic<std::uint8_t> LinkEnabled{0};

 private:
  void DeliverFrame();
  // Serves the open adapter until it has to be closed.
  CloseReason Serve();
  void Log(const std::string& line);
  // One byte into rx_bytes_[0]: 0, kDriverFailure or kTerminating.
  std::int32_t WaitByte();
  // The chip's settings and the driver's receive signal after an open.
  void ConfigureWaiting();
  void NoteOnce(unsigned bit, const char* what);
  void TellTransition(bool open);

  d2xx::Functions ft_;
  bool driver_ = false;  // ft_ complete; otherwise the link acts as if nothing were attached
  Hooks hooks_;
  std::shared_ptr<WaitPort> port_;
  bool events_ = false;   // the driver signals received bytes on port_'s event
  unsigned noted_ = 0;    // refusals already told to hooks_.note
  d2xx::Handle handle_ = nullptr;
  std::uint32_t device_count_ = 0;
  d2xx::Status logged_open_failure_ = d2xx::kOk;  // last FT_OpenEx failure logged
  std::size_t oversized_ = 0;                     // over-long frames dropped while open
  std::unique_ptr<std::uint8_t[]> tx_bytes_;  // kTxBufSize
  std::unique_ptr<std::uint8_t[]> rx_bytes_;  // kRxByteBufSize
  std::atomic<bool> terminated_{false};
  std::mutex slot_mutex_;  // guards TxLen/TxBuf/TxPending between writer and SendFrame
  // Held while a hook that reaches the owner runs; taken by Abandon().
  std::mutex owner_gate_;
  std::thread thread_;
  std::mutex done_mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  bool abandoned_ = false;  // the thread frees the object when its body returns
};

}  // namespace zx::link
