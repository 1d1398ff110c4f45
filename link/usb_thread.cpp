#include "link/usb_thread.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "link/messages.h"

namespace zx::link {

namespace {

constexpr std::uint32_t kIdleMs = 5;
// The longest single wait while suspended; nothing is looked at meanwhile.
constexpr std::uint32_t kSuspendedMs = 1000;
constexpr std::uint32_t kBaud = 19200;
constexpr std::uint8_t kXon = 0x11;
constexpr std::uint8_t kXoff = 0x13;
constexpr std::uint32_t kTimeoutMs = 100;
// The driver takes at most this many characters of a description.
constexpr std::size_t kMaxDescription = 49;
// The chip's latency timer: how long it holds a partial packet that no end
// mark has flushed (16 ms when left alone).
constexpr std::uint8_t kLatencyMs = 2;

// Refusals noted once per run.
constexpr unsigned kCharsRefused = 1;
constexpr unsigned kLatencyRefused = 2;
constexpr unsigned kEventsRefused = 4;

// Without a port of the platform's: the test's sleeps, which nothing ends
// early, or real waits that Wake() ends.
class SleepPort : public WaitPort {
 public:
  explicit SleepPort(std::function<void(std::uint32_t)> sleep) : sleep_(std::move(sleep)) {}
  void Sleep(std::uint32_t ms) override {
    if (sleep_)
      sleep_(ms);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  Woken Wait(std::uint32_t ms) override {
    if (sleep_) {
      sleep_(ms);
      return Woken::kTimeout;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    const bool woken = cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return woken_; });
    woken_ = false;
    return woken ? Woken::kWake : Woken::kTimeout;
  }
  void Wake() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      woken_ = true;
    }
    cv_.notify_all();
  }
  void* DriverEvent() override { return nullptr; }

 private:
  std::function<void(std::uint32_t)> sleep_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;  // kept for the next Wait, as an auto-reset event does
};

std::string HexByte(std::uint8_t b) {
  const char digits[] = "0123456789ABCDEF";
  return {digits[b >> 4], digits[b & 15]};
}

std::string RequestText(const Request& r) { return HexByte(r.code) + " " + HexByte(r.arg); }

}  // namespace

USBThread::USBThread(const d2xx::Functions& ft, Hooks hooks)
    : ft_(ft),
      driver_(ft.complete()),
      hooks_(std::move(hooks)),
      port_(hooks_.wait ? hooks_.wait : std::make_shared<SleepPort>(hooks_.sleep)),
      tx_bytes_(new std::uint8_t[kTxBufSize]()),
      rx_bytes_(new std::uint8_t[kRxByteBufSize]()) {}

USBThread::~USBThread() {
  Terminate();
  if (thread_.joinable()) thread_.join();
}

void USBThread::Terminate() {
  terminated_.store(true);
  port_->Wake();
}

void USBThread::Execute() {
  for (;;) {
    if (!FindAndOpen()) return;
    oversized_ = 0;
    Log("adapter opened");

    // The main thread may see the adapter as open while it is still being set
    // up; its requests simply wait in the queue.
    DeviceOpen.store(-1);
    ft_.FT_SetBaudRate(handle_, kBaud);
    ft_.FT_SetDataCharacteristics(handle_, d2xx::kBits8, d2xx::kStopBits1, d2xx::kParityNone);
    ft_.FT_SetFlowControl(handle_, d2xx::kFlowNone, kXon, kXoff);
    ft_.FT_ResetDevice(handle_);
    ft_.FT_SetTimeouts(handle_, kTimeoutMs, kTimeoutMs);
    ConfigureWaiting();
    Tap(RecordKind::kOpen);
    TellTransition(true);

    const CloseReason reason = Serve();
    ft_.FT_Close(handle_);
    handle_ = nullptr;
    DeviceOpen.store(0);
    {
      // A replug must not bring the burst of everything asked meanwhile.
      std::lock_guard<std::mutex> lock(queue_mutex_);
      queue_.KeepLatestOfEachKind();
    }
    const std::string_view why = ReasonText(reason);
    Tap(RecordKind::kClose, reinterpret_cast<const std::uint8_t*>(why.data()), why.size());
    TellTransition(false);
    std::string line = std::string("adapter closed: ") + ReasonText(reason);
    if (oversized_ != 0)
      line += "; " + std::to_string(oversized_) + " frame(s) longer than " + std::to_string(kRxBufSize) +
              " bytes dropped while open";
    Log(line);
    if (reason == CloseReason::kTerminating) return;
  }
}

bool USBThread::FindAndOpen() {
  DeviceOpen.store(0);
  // After a close the first look comes after the short gap, so that a bad
  // checksum or a take-back reopens as quickly as before.
  std::uint32_t wait_ms = kPollMs;
  for (;;) {
    NoteQuiet();
    WaitToLook(wait_ms);
    if (suspended_.load()) {
      if (!WaitWhileSuspended()) return false;
      wait_ms = 0;  // Resume asks for a look at once
      continue;
    }
    // Without a complete driver table nothing is ever attached; the loop still
    // looks so that the termination request is honoured the same way.
    device_count_ = 0;
    if (driver_) ft_.FT_ListDevices(&device_count_, nullptr, d2xx::kListNumberOnly);
    if (Terminated()) return false;
    if (device_count_ == 0) {
      // Nothing attached: look again in a second, or when the owner hears of
      // an arrival. A device that comes later starts its retries afresh.
      retry_ms_ = 0;
      wait_ms = kNothingListedMs;
      continue;
    }
    wait_ms = kPollMs;
    if (LinkEnabled.load() == 0) continue;
    // Taken before the last look at the flag: a suspend from here on closes
    // what is about to open.
    served_suspends_ = suspends_.load();
    if (suspended_.load()) continue;
    if (TryOpen()) return true;
    wait_ms = retry_ms_;
  }
}

void USBThread::WaitToLook(std::uint32_t ms) {
  const std::uint64_t start = Now();
  std::uint64_t due = start + ms;
  std::uint32_t left = ms;
  for (;;) {
    if (Terminated() || suspended_.load()) return;
    if (resumed_.exchange(false)) {
      // After a wake the device may take a while to come back; its first
      // refusals start the retries from the shortest gap.
      retry_ms_ = 0;
      refusal_logged_ = false;
    }
    if (look_now_.exchange(false)) {
      // Look now, but while opens are refused never sooner than the shortest
      // gap after the last one: several arrival notices for one plug-in must
      // not become a burst of opens.
      const std::uint64_t now = Now();
      const std::uint64_t soonest = retry_ms_ != 0 ? refused_at_ + kRetryFirstMs : now;
      due = std::min(due, std::max(soonest, now));
      left = due > now ? static_cast<std::uint32_t>(due - now) : 0;
    }
    if (left == 0) return;
    if (port_->Wait(left) == WaitPort::Woken::kTimeout) return;
    // Ended early: by a wake-up to look at above, or for nothing (a request,
    // a stale driver signal); what is left of the wait is waited out.
    const std::uint64_t now = Now();
    left = due > now ? static_cast<std::uint32_t>(due - now) : 0;
  }
}

bool USBThread::TryOpen() {
  char description[kMaxDescription + 1] = {};
  std::strncpy(description, kAdapterDescription, kMaxDescription);
  const d2xx::Status open = ft_.FT_OpenEx(description, d2xx::kOpenByDescription, &handle_);
  if (open == d2xx::kOk) {
    retry_ms_ = 0;
    refusal_logged_ = false;
    // Whatever arrived before this open is no news after it.
    look_now_.store(false);
    return true;
  }
  handle_ = nullptr;
  DeviceOpen.store(0);
  // Another program holds the adapter, or another D2XX device is attached:
  // trying every 10 ms would only keep the driver busy.
  refused_at_ = Now();
  retry_ms_ = retry_ms_ == 0 ? kRetryFirstMs : std::min(retry_ms_ * 2, kRetryMaxMs);
  if (!refusal_logged_) {
    refusal_logged_ = true;
    Log("adapter not opened: FT_OpenEx status " + std::to_string(open) +
        " (a D2XX device is attached, but not the adapter or it is in use); retrying every " +
        std::to_string(kRetryFirstMs) + " to " + std::to_string(kRetryMaxMs) +
        " ms, not logged again until it opens");
  }
  return false;
}

bool USBThread::WaitWhileSuspended() {
  // Nothing is looked at: the system is going to sleep, and the device list
  // after the wake is what counts.
  while (suspended_.load()) {
    NoteQuiet();
    if (Terminated()) return false;
    port_->Wait(kSuspendedMs);
  }
  return !Terminated();
}

void USBThread::NoteQuiet() {
  const std::uint64_t suspends = suspends_.load();
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (quiet_for_ == suspends) return;
    quiet_for_ = suspends;
  }
  state_cv_.notify_all();
}

std::uint64_t USBThread::Now() const {
  if (hooks_.now) return hooks_.now();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

void USBThread::ConfigureWaiting() {
  // Settings of the USB chip only; nothing on the line changes. Left alone the
  // chip holds a frame's last bytes for its 16 ms latency timer; with the end
  // mark as its event character it sends them as soon as the frame ends. A
  // refusal costs speed, not function, so the link carries on without it.
  if (ft_.FT_SetChars && ft_.FT_SetChars(handle_, kEndMark, 1, 0, 0) != d2xx::kOk)
    NoteOnce(kCharsRefused, "the driver refused the end mark as event character");
  if (ft_.FT_SetLatencyTimer && ft_.FT_SetLatencyTimer(handle_, kLatencyMs) != d2xx::kOk)
    NoteOnce(kLatencyRefused, "the driver refused the 2 ms latency timer");
  events_ = false;
  void* event = port_->DriverEvent();
  if (ft_.FT_SetEventNotification && event) {
    events_ = ft_.FT_SetEventNotification(handle_, d2xx::kEventRxChar, event) == d2xx::kOk;
    if (!events_) NoteOnce(kEventsRefused, "the driver refused to signal received bytes; polling every 5 ms");
  }
}

void USBThread::NoteOnce(unsigned bit, const char* what) {
  // The one place where refused driver calls are told; the owner passes them
  // to the program's log.
  if ((noted_ & bit) != 0) return;
  noted_ |= bit;
  std::lock_guard<std::mutex> gate(owner_gate_);
  if (hooks_.note && !Terminated()) hooks_.note(what);
}

void USBThread::TellTransition(bool open) {
  std::lock_guard<std::mutex> gate(owner_gate_);
  if (!hooks_.transition || Terminated()) return;
  try {
    hooks_.transition(open);
  } catch (...) {
    // A notice that could not be passed on must not cost the link.
  }
}

const char* USBThread::ReasonText(CloseReason reason) {
  switch (reason) {
    case CloseReason::kTerminating:
      return "the program is ending";
    case CloseReason::kBadChecksum:
      return "bad checksum";
    case CloseReason::kDriverFailure:
      return "driver failure (adapter unplugged or lost)";
    case CloseReason::kReleased:
      return "released by the client program";
    case CloseReason::kSuspending:
      return "the system is suspending";
    case CloseReason::kWriteFailed:
      return "write failed";
  }
  return "unknown";
}

void USBThread::Tap(RecordKind kind, const std::uint8_t* bytes, std::size_t n) {
  if (hooks_.tap) hooks_.tap(kind, bytes, n);
}

void USBThread::Log(const std::string& line) {
  if (!hooks_.log) return;
  try {
    hooks_.log(line);
  } catch (...) {
    // The log is for support; it must never cost the link.
  }
}

USBThread::CloseReason USBThread::Serve() {
  for (;;) {
    if (Terminated()) return CloseReason::kTerminating;
    if (SuspendSeen()) return CloseReason::kSuspending;
    const std::int32_t r = ReceiveFrame();
    if (r == kFrameGood || r == kBadChecksum) Tap(RecordKind::kRx, RxBuf.data(), RxLen);
    if (r == kTerminating) return CloseReason::kTerminating;
    if (r == kSuspending) return CloseReason::kSuspending;
    if (r == kBadChecksum) return CloseReason::kBadChecksum;
    if (r == kDriverFailure) return CloseReason::kDriverFailure;
    if (r == kWriteFailed) return CloseReason::kWriteFailed;
    if (r == kReleasedByOwner || LinkEnabled.load() == 0) return CloseReason::kReleased;
    // A frame completed after the suspend would press or type for a system
    // that is going to sleep with its input released.
    if (SuspendSeen()) return CloseReason::kSuspending;
    DeliverFrame();
    // What was placed meanwhile leaves before the next byte is read.
    if (!SendWaiting()) return CloseReason::kWriteFailed;
  }
}

void USBThread::DeliverFrame() {
  // The owner's deliver shows its own errors on the main thread; whatever still
  // escapes must not end the link thread, which would leave the adapter open
  // and the program deaf until restarted.
  std::lock_guard<std::mutex> gate(owner_gate_);
  if (Terminated()) return;
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    handing_over_ = true;
  }
  state_cv_.notify_all();
  try {
    if (hooks_.deliver) hooks_.deliver();
  } catch (...) {
  }
  std::lock_guard<std::mutex> lock(state_mutex_);
  handing_over_ = false;
}

std::int32_t USBThread::WaitByte() {
  for (;;) {
    // A silent line would otherwise keep the thread here for ever after the
    // owner asked it to end, with the adapter left open.
    if (Terminated()) return kTerminating;
    if (SuspendSeen()) return kSuspending;
    // Also in the middle of a frame, and on a bus that sends nothing: the
    // client that asked for the adapter must get it.
    if (LinkEnabled.load() == 0) return kReleasedByOwner;
    std::uint32_t queued = 0;
    if (ft_.FT_GetQueueStatus(handle_, &queued) != d2xx::kOk) return kDriverFailure;
    if (queued != 0) {
      // Only bytes the driver already holds are read, so the read never blocks;
      // its status and count are of no use to the decoder.
      std::uint32_t got = 0;
      ft_.FT_Read(handle_, rx_bytes_.get(), 1, &got);
      return 0;
    }
    if (!SendWaiting()) return kWriteFailed;
    // Nothing queued: bytes from the driver, a new request or the termination
    // request end the wait. A wake with nothing to do only costs a look.
    port_->Wait(events_ ? kWatchdogMs : kIdleMs);
  }
}

std::int32_t USBThread::ReceiveFrame() {
  ClearBuffer(rx_bytes_.get(), static_cast<int>(kRxByteBufSize) - 1);
  FrameDecoder decoder(RxBuf.data());
  decoder.Reset();
  for (;;) {
    const std::int32_t w = WaitByte();
    if (w != 0) {
      oversized_ += decoder.oversized();
      return w;
    }
    const FrameDecoder::Result result = decoder.Feed(rx_bytes_[0]);
    if (result == FrameDecoder::Result::kMore) continue;
    oversized_ += decoder.oversized();
    RxLen = decoder.length();
    return result == FrameDecoder::Result::kGood ? kFrameGood : kBadChecksum;
  }
}

bool USBThread::SendWaiting() {
  // Bounded, so that writers placing as fast as the line takes them cannot
  // hold the link here.
  for (std::size_t i = 0; i < RequestQueue::kLimit; ++i) {
    const Sent sent = SendFrame();
    if (sent == Sent::kFailed) return false;
    if (sent == Sent::kNothing) break;
  }
  return true;
}

USBThread::Sent USBThread::SendFrame() {
  std::optional<Request> request;
  {
    // Taken whole under the lock: a writer can neither mix two requests nor
    // lose one placed while the write below is under way; that one waits for
    // the next send.
    std::lock_guard<std::mutex> lock(queue_mutex_);
    request = queue_.Take();
  }
  if (!request) return Sent::kNothing;
  const bool retry = retry_ && *retry_ == *request;
  retry_.reset();
  const std::uint8_t payload[] = {request->code, request->arg};
  ClearBuffer(tx_bytes_.get(), static_cast<int>(kTxBufSize) - 1);
  const std::size_t n = EncodeFrame(std::span<const std::uint8_t>(payload, sizeof payload), tx_bytes_.get());
  std::uint32_t written = 0;
  const d2xx::Status status = ft_.FT_Write(handle_, tx_bytes_.get(), static_cast<std::uint32_t>(n), &written);
  if (status == d2xx::kOk && written == n) {
    Tap(RecordKind::kTx, payload, sizeof payload);
    return Sent::kWritten;
  }
  // Not on the wire, or not whole: the adapter saw no request, or a broken
  // frame that it drops. It is written once more after the reopen; a status
  // request is not, since the next poll asks anew.
  std::string line = "request " + RequestText(*request) + " not written (FT_Write status " + std::to_string(status) +
                     ", " + std::to_string(written) + " of " + std::to_string(n) + " bytes); ";
  if (request->code == CmdStatus || retry) {
    line += retry ? "not tried again" : "the next poll asks again";
  } else {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    queue_.PutBack(*request);
    retry_ = request;
    line += "written again after the reopen";
  }
  Log(line);
  return Sent::kFailed;
}

void USBThread::PlaceRequest(std::uint8_t code, std::uint8_t arg) {
  const Request request{code, arg};
  RequestQueue::Placed placed;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    placed = queue_.Place(request);
    // A closed adapter keeps the latest of each kind, as a close leaves it.
    if (DeviceOpen.load() == 0) queue_.KeepLatestOfEachKind();
  }
  // An idle link writes it at once instead of after its next wait.
  if (placed.queued) port_->Wake();
  if (placed.gave_way && !overflow_logged_.exchange(true))
    Log("request queue full (" + std::to_string(RequestQueue::kLimit) + " waiting): " + RequestText(*placed.gave_way) +
        " gave way to " + RequestText(request) + "; later ones are not logged");
}

bool USBThread::RequestWaiting() const {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  return !queue_.empty();
}

std::vector<Request> USBThread::WaitingRequests() const {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  return queue_.Waiting();
}

std::vector<Request> USBThread::TakeRequests() {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  return queue_.TakeAll();
}

void USBThread::SetLinkEnabled(bool enabled) {
  LinkEnabled.store(enabled ? 1 : 0);
  port_->Wake();
}

void USBThread::DeviceArrived() {
  look_now_.store(true);
  port_->Wake();
}

bool USBThread::Suspend(std::chrono::milliseconds wait) {
  // The flag first: a link that has already read the new count must also see
  // the flag, and one that has not closes on the count.
  suspended_.store(true);
  const std::uint64_t suspends = ++suspends_;
  port_->Wake();
  std::unique_lock<std::mutex> lock(state_mutex_);
  state_cv_.wait_for(lock, wait, [&] { return quiet_for_ >= suspends || handing_over_; });
  return quiet_for_ >= suspends;
}

void USBThread::Resume() {
  suspended_.store(false);
  resumed_.store(true);
  look_now_.store(true);
  port_->Wake();
}

void USBThread::ClearBuffer(std::uint8_t* buffer, int n) {
  if (n < 0) return;
  std::memset(buffer, 0, static_cast<std::size_t>(n) + 1);
}

void USBThread::Start(std::function<void()> set_priority) {
  if (thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(done_mutex_);
    done_ = false;
  }
  thread_ = std::thread([this, set_priority = std::move(set_priority)] {
    {
      std::lock_guard<std::mutex> gate(owner_gate_);
      if (set_priority && !Terminated()) set_priority();
    }
    Execute();
    bool abandoned;
    {
      std::lock_guard<std::mutex> lock(done_mutex_);
      done_ = true;
      abandoned = abandoned_;
    }
    done_cv_.notify_all();
    if (abandoned) delete this;
  });
}

bool USBThread::WaitFor(std::chrono::milliseconds wait) {
  if (!thread_.joinable()) return true;
  {
    std::unique_lock<std::mutex> lock(done_mutex_);
    if (!done_cv_.wait_for(lock, wait, [this] { return done_; })) return false;
  }
  thread_.join();
  return true;
}

void USBThread::Abandon(std::unique_ptr<USBThread> link) {
  if (!link) return;
  link->Terminate();
  // Once the gate has been held here, with the request set, no hook runs again.
  { std::lock_guard<std::mutex> gate(link->owner_gate_); }
  USBThread* self = link.get();
  std::lock_guard<std::mutex> lock(self->done_mutex_);
  // A thread that ended meanwhile is joined by the destructor, as usual.
  if (self->done_ || !self->thread_.joinable()) return;
  self->abandoned_ = true;
  self->thread_.detach();
  static_cast<void>(link.release());
}

}  // namespace zx::link
