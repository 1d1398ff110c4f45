#include "link/usb_thread.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace zx::link {

namespace {

constexpr std::uint32_t kPollMs = 10;
constexpr std::uint32_t kIdleMs = 5;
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

// Without a port of the platform's: plain sleeps that nothing ends early.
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
    Sleep(ms);
    return Woken::kTimeout;
  }
  void Wake() override {}
  void* DriverEvent() override { return nullptr; }

 private:
  std::function<void(std::uint32_t)> sleep_;
};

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
    DeviceOpen.store(0);
    device_count_ = 0;

    // Without a complete driver table nothing is ever attached; the loop still
    // polls so that the termination request is honoured the same way.
    do {
      port_->Sleep(kPollMs);
      if (driver_) ft_.FT_ListDevices(&device_count_, nullptr, d2xx::kListNumberOnly);
      if (Terminated()) return;
    } while (device_count_ == 0);

    if (LinkEnabled.load() == 0) continue;

    char description[kMaxDescription + 1] = {};
    std::strncpy(description, kAdapterDescription, kMaxDescription);
    const d2xx::Status open = ft_.FT_OpenEx(description, d2xx::kOpenByDescription, &handle_);
    if (open != d2xx::kOk) {
      DeviceOpen.store(0);
      // Another D2XX device fails here every 10 ms: one line until it changes.
      if (open != logged_open_failure_) {
        logged_open_failure_ = open;
        Log("adapter not opened: FT_OpenEx status " + std::to_string(open) +
            " (a D2XX device is attached, but not the adapter or it is in use)");
      }
      continue;
    }
    logged_open_failure_ = d2xx::kOk;
    oversized_ = 0;
    Log("adapter opened");

    // The main thread may see the adapter as open while it is still being set up;
    // its requests simply wait in the slot.
    DeviceOpen.store(-1);
    ft_.FT_SetBaudRate(handle_, kBaud);
    ft_.FT_SetDataCharacteristics(handle_, d2xx::kBits8, d2xx::kStopBits1, d2xx::kParityNone);
    ft_.FT_SetFlowControl(handle_, d2xx::kFlowNone, kXon, kXoff);
    ft_.FT_ResetDevice(handle_);
    ft_.FT_SetTimeouts(handle_, kTimeoutMs, kTimeoutMs);
    ConfigureWaiting();
    TellTransition(true);

    const CloseReason reason = Serve();
    ft_.FT_Close(handle_);
    handle_ = nullptr;
    DeviceOpen.store(0);
    TellTransition(false);
    std::string line = std::string("adapter closed: ") + ReasonText(reason);
    if (oversized_ != 0)
      line += "; " + std::to_string(oversized_) + " frame(s) longer than " + std::to_string(kRxBufSize) +
              " bytes dropped while open";
    Log(line);
    if (reason == CloseReason::kTerminating) return;
  }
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
  }
  return "unknown";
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
    const std::int32_t r = ReceiveFrame();
    if (r == kTerminating) return CloseReason::kTerminating;
    if (r == kBadChecksum) return CloseReason::kBadChecksum;
    if (r == kDriverFailure) return CloseReason::kDriverFailure;
    if (LinkEnabled.load() == 0) return CloseReason::kReleased;
    DeliverFrame();
    // A request placed by the handler itself (a beep) leaves before the next
    // byte is read.
    if (TxPending.load() != 0) SendFrame();
  }
}

void USBThread::DeliverFrame() {
  // The owner's deliver shows its own errors on the main thread; whatever still
  // escapes must not end the link thread, which would leave the adapter open
  // and the program deaf until restarted.
  std::lock_guard<std::mutex> gate(owner_gate_);
  if (Terminated()) return;
  try {
    if (hooks_.deliver) hooks_.deliver();
  } catch (...) {
  }
}

std::int32_t USBThread::WaitByte() {
  for (;;) {
    // A silent line would otherwise keep the thread here for ever after the
    // owner asked it to end, with the adapter left open.
    if (Terminated()) return kTerminating;
    std::uint32_t queued = 0;
    if (ft_.FT_GetQueueStatus(handle_, &queued) != d2xx::kOk) return kDriverFailure;
    if (queued != 0) {
      // Only bytes the driver already holds are read, so the read never blocks;
      // its status and count are of no use to the decoder.
      std::uint32_t got = 0;
      ft_.FT_Read(handle_, rx_bytes_.get(), 1, &got);
      return 0;
    }
    if (TxPending.load() != 0) SendFrame();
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
    return result == FrameDecoder::Result::kGood ? kFrameGood : kBadChecksum;
  }
}

void USBThread::SendFrame() {
  std::array<std::uint8_t, sizeof(TxBuf)> payload;
  std::size_t len;
  {
    // The copy is taken whole under the lock and the slot cleared with it, so a
    // writer can neither mix two requests nor lose one placed while the write
    // below is under way: that one stays pending for the next send.
    std::lock_guard<std::mutex> lock(slot_mutex_);
    len = std::min<std::size_t>(TxLen, TxBuf.size());
    payload = TxBuf;
    TxPending.store(0);
  }
  ClearBuffer(tx_bytes_.get(), static_cast<int>(kTxBufSize) - 1);
  const std::size_t n = EncodeFrame(std::span<const std::uint8_t>(payload.data(), len), tx_bytes_.get());
  // The write's result is not examined: the request counts as sent, and a retry
  // could repeat a beep the head unit already gave.
  std::uint32_t written = 0;
  ft_.FT_Write(handle_, tx_bytes_.get(), static_cast<std::uint32_t>(n), &written);
}

void USBThread::PlaceRequest(std::uint8_t code, std::uint8_t arg) {
  {
    std::lock_guard<std::mutex> lock(slot_mutex_);
    TxLen = 2;
    TxBuf[0] = code;
    TxBuf[1] = arg;
    TxPending.store(-1);
  }
  // An idle link writes it at once instead of after its next wait.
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
