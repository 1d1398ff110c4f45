#include "sim/machine/machine.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <random>

#include "link/codec.h"
#include "link/usb_thread.h"
#include "sim/machine/chip.h"

namespace zx::sim::machine {

namespace {

struct Frame {
  Ns start = 0;
  std::vector<std::uint8_t> wire;  // as the adapter sends it
  std::vector<std::uint8_t> body;  // payload and checksum, as RxBuf holds it
  Ns last_bit() const { return ByteDone(start, static_cast<std::int64_t>(wire.size()) - 1); }
};

class Machine;
Machine* g_machine = nullptr;

// The chip, the USB host, the driver and Windows' waits, all on one clock that
// only the link's waits move forward.
class Machine : public WaitPort {
 public:
  explicit Machine(const MachineConfig& c) : config_(c), tick_(static_cast<Ns>(std::llround(c.tick_ms * kMs))) {
    g_machine = this;
    std::mt19937 random(c.seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<Ns> gap(20 * kMs, 200 * kMs);
    Ns at = 100 * kMs;
    while (static_cast<int>(frames_.size()) < c.frames) {
      const std::uint8_t payload[] = {0xA0, static_cast<std::uint8_t>(byte(random)),
                                      static_cast<std::uint8_t>(byte(random))};
      std::vector<std::uint8_t> wire = link::EncodeFrame(payload);
      wire.pop_back();  // the 0x00 goes only from the program to the adapter
      if (wire.size() != 7) continue;  // no escapes: every frame equally long
      Frame f;
      f.start = at + gap(random);
      f.wire = std::move(wire);
      f.body = {payload[0], payload[1], payload[2], link::Checksum(payload)};
      at = f.last_bit();
      frames_.push_back(std::move(f));
    }
    idle_from_ = at + 1000 * kMs;
    end_ = idle_from_ + static_cast<Ns>(c.idle_seconds) * 1000 * kMs;
  }
  ~Machine() override { g_machine = nullptr; }

  MachineResult Run() {
    d2xx::Functions ft = Table(config_.chip_calls);
    link::USBThread::Hooks hooks;
    hooks.wait = std::shared_ptr<WaitPort>(this, [](WaitPort*) {});
    hooks.deliver = [this] { Delivered(); };
    link::USBThread link(ft, hooks);
    link_ = &link;
    link.LinkEnabled = 1;
    link.Execute();
    link_ = nullptr;
    MachineResult r;
    r.wire_ms = static_cast<double>(frames_.front().last_bit() - frames_.front().start) / kMs;
    r.latency_ms = std::move(latency_ms_);
    r.undelivered = config_.frames - static_cast<int>(r.latency_ms.size()) + wrong_;
    r.idle_wakes_per_s = static_cast<double>(idle_wakes_) / config_.idle_seconds;
    return r;
  }

  // Windows' waits.
  void Sleep(std::uint32_t ms) override {
    Advance(Due(ms), false);
    Woke();
  }
  Woken Wait(std::uint32_t ms) override {
    const Woken w = Advance(Due(ms), true);
    Woke();
    return w;
  }
  void Wake() override { wake_ = true; }
  void* DriverEvent() override { return this; }

  // The driver.
  static d2xx::Functions Table(bool chip_calls);

 private:
  struct Api;

  Ns Due(std::uint32_t ms) const {
    const Ns due = now_ + static_cast<Ns>(ms) * kMs;
    if (config_.high_res_timer) return due;
    return (due + tick_ - 1) / tick_ * tick_;
  }

  void Woke() {
    if (now_ >= idle_from_ && now_ < end_) ++idle_wakes_;
  }

  // Moves the clock on to `until`, or to the driver's signal or a wake-up when
  // the wait is one that they end.
  Woken Advance(Ns until, bool ends_early) {
    for (;;) {
      if (ends_early && signal_) {
        signal_ = false;
        return Woken::kDriver;
      }
      if (ends_early && wake_) {
        wake_ = false;
        return Woken::kWake;
      }
      if (now_ >= until) return Woken::kTimeout;
      Ns next = std::min(until, next_usb_);
      if (frame_ < frames_.size()) next = std::min(next, ByteDone(frames_[frame_].start, byte_));
      now_ = next;
      while (frame_ < frames_.size() && ByteDone(frames_[frame_].start, byte_) <= now_) {
        chip_.Receive(frames_[frame_].wire[static_cast<std::size_t>(byte_)]);
        if (++byte_ == static_cast<std::int64_t>(frames_[frame_].wire.size())) {
          ++frame_;
          byte_ = 0;
        }
      }
      if (now_ == next_usb_) {
        next_usb_ += kUsbFrame;
        if (auto p = chip_.Poll(now_); p && open_ && !p->bytes.empty()) {
          queue_.insert(queue_.end(), p->bytes.begin(), p->bytes.end());
          if (notify_) signal_ = true;
        }
      }
      if (now_ >= end_ && link_ && !link_->Terminated()) link_->Terminate();
    }
  }

  void Delivered() {
    const std::size_t k = latency_ms_.size();
    if (k >= frames_.size()) return;
    const Frame& f = frames_[k];
    if (!std::equal(f.body.begin(), f.body.end(), link_->RxBuf.begin())) ++wrong_;
    latency_ms_.push_back(static_cast<double>(now_ - f.last_bit()) / kMs);
  }

  MachineConfig config_;
  Ns tick_;
  std::vector<Frame> frames_;
  Ns idle_from_ = 0, end_ = 0;
  link::USBThread* link_ = nullptr;

  Ns now_ = 0;
  Ns next_usb_ = kUsbFrame;
  std::size_t frame_ = 0;
  std::int64_t byte_ = 0;
  Chip chip_;
  bool open_ = false;
  bool notify_ = false;
  bool signal_ = false;
  bool wake_ = false;
  std::deque<std::uint8_t> queue_;

  std::vector<double> latency_ms_;
  int wrong_ = 0;
  int idle_wakes_ = 0;
};

struct Machine::Api {
  static Machine& M() { return *g_machine; }
  static d2xx::Status ZX_WINAPI FT_ListDevices(void* count, void*, std::uint32_t) {
    *static_cast<std::uint32_t*>(count) = 1;
    return d2xx::kOk;
  }
  static d2xx::Status ZX_WINAPI FT_OpenEx(void*, std::uint32_t, d2xx::Handle* h) {
    M().open_ = true;
    *h = &M();
    return d2xx::kOk;
  }
  static d2xx::Status ZX_WINAPI FT_SetBaudRate(d2xx::Handle, std::uint32_t) { return d2xx::kOk; }
  static d2xx::Status ZX_WINAPI FT_SetDataCharacteristics(d2xx::Handle, std::uint8_t, std::uint8_t, std::uint8_t) {
    return d2xx::kOk;
  }
  static d2xx::Status ZX_WINAPI FT_SetFlowControl(d2xx::Handle, std::uint16_t, std::uint8_t, std::uint8_t) {
    return d2xx::kOk;
  }
  static d2xx::Status ZX_WINAPI FT_ResetDevice(d2xx::Handle) {
    M().chip_.Purge();
    M().queue_.clear();
    return d2xx::kOk;
  }
  static d2xx::Status ZX_WINAPI FT_SetTimeouts(d2xx::Handle, std::uint32_t, std::uint32_t) { return d2xx::kOk; }
  static d2xx::Status ZX_WINAPI FT_GetQueueStatus(d2xx::Handle, std::uint32_t* n) {
    *n = static_cast<std::uint32_t>(M().queue_.size());
    return d2xx::kOk;
  }
  static d2xx::Status ZX_WINAPI FT_Read(d2xx::Handle, void* buffer, std::uint32_t, std::uint32_t* got) {
    *got = 0;
    if (M().queue_.empty()) return d2xx::kOk;
    *static_cast<std::uint8_t*>(buffer) = M().queue_.front();
    M().queue_.pop_front();
    *got = 1;
    return d2xx::kOk;
  }
  static d2xx::Status ZX_WINAPI FT_Write(d2xx::Handle, void*, std::uint32_t n, std::uint32_t* written) {
    *written = n;
    return d2xx::kOk;
  }
  static d2xx::Status ZX_WINAPI FT_Close(d2xx::Handle) {
    M().open_ = false;
    M().notify_ = false;
    return d2xx::kOk;
  }
  static d2xx::Status ZX_WINAPI FT_SetChars(d2xx::Handle, std::uint8_t ev, std::uint8_t on, std::uint8_t,
                                         std::uint8_t) {
    M().chip_.settings.event_char = ev;
    M().chip_.settings.event_enabled = on != 0;
    return d2xx::kOk;
  }
  static d2xx::Status ZX_WINAPI FT_SetLatencyTimer(d2xx::Handle, std::uint8_t ms) {
    M().chip_.settings.latency_ms = ms;
    return d2xx::kOk;
  }
  static d2xx::Status ZX_WINAPI FT_SetEventNotification(d2xx::Handle, std::uint32_t mask, void* param) {
    M().notify_ = (mask & d2xx::kEventRxChar) != 0 && param == &M();
    return d2xx::kOk;
  }
};

d2xx::Functions Machine::Table(bool chip_calls) { return d2xx::FunctionsOf<Api>(chip_calls); }

}  // namespace

MachineResult RunMachine(const MachineConfig& config) {
  Machine m(config);
  return m.Run();
}

double Quantile(std::vector<double> samples, double q) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto i = static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[std::min(i, samples.size() - 1)];
}

}  // namespace zx::sim::machine
