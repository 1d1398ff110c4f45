#include "sim/driver/driver_core.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace zx::sim {
namespace {

// Bytes of one write report; a larger FT_Write goes out as several reports.
constexpr std::uint32_t kWriteChunk = wire::kMaxBody - 16;
// A read never waits longer than this, whatever time-out was set (0 included),
// so a program that reads more than is queued is not stuck.
constexpr std::uint32_t kMaxReadWaitMs = 100;

}  // namespace

DriverCore::DriverCore(Send send, Clock clock, Signal signal)
    : send_(std::move(send)), clock_(std::move(clock)), signal_(std::move(signal)) {}

void DriverCore::OnConnected() {
  {
    std::lock_guard lock(mu_);
    connected_ = true;
  }
  const std::uint8_t version = wire::kVersion;
  send_(wire::Pack(wire::Type::kHello, std::span(&version, 1)));
}

void DriverCore::OnMessage(const wire::Message& message) {
  std::lock_guard lock(mu_);
  switch (message.type) {
    case wire::Type::kState:
      if (message.body.size() >= 2) {
        attached_ = message.body[0] != 0;
        other_ = message.body[1] != 0;
        // Unplugging kills the open handle for good; plugging the adapter in
        // again needs a new open, as with the real device.
        if (!attached_ && open_ != nullptr) lost_ = true;
        data_cv_.notify_all();
      }
      break;
    case wire::Type::kData:
      // Bytes that arrive while nothing is open fall on the floor, like bytes
      // that reach an adapter nobody reads.
      if (open_ != nullptr && !lost_ && !message.body.empty()) {
        queue_.insert(queue_.end(), message.body.begin(), message.body.end());
        last_rx_us_ = clock_();
        data_cv_.notify_all();
        if (event_ != nullptr && signal_) signal_(event_);
      }
      break;
    default:
      break;  // unknown messages from a newer simulator are ignored
  }
}

void DriverCore::OnDisconnected() {
  std::lock_guard lock(mu_);
  connected_ = false;
  attached_ = false;
  other_ = false;
  if (open_ != nullptr) lost_ = true;
  data_cv_.notify_all();
}

d2xx::Status DriverCore::ListDevices(void* arg1, void*, std::uint32_t flags) {
  if (flags != d2xx::kListNumberOnly) return ft::kNotSupported;
  if (arg1 == nullptr) return ft::kInvalidParameter;
  std::uint32_t count = 0;
  {
    std::lock_guard lock(mu_);
    if (connected_) count = (attached_ ? 1 : 0) + (other_ ? 1 : 0);
  }
  std::memcpy(arg1, &count, sizeof count);
  return d2xx::kOk;
}

d2xx::Status DriverCore::OpenEx(void* arg1, std::uint32_t flags, d2xx::Handle* handle) {
  if (handle == nullptr) return ft::kInvalidParameter;
  *handle = nullptr;
  std::string description;
  if (arg1 != nullptr && flags == d2xx::kOpenByDescription) {
    // The real driver takes at most 64 characters of description.
    const char* text = static_cast<const char*>(arg1);
    description.assign(text, strnlen(text, 64));
  }
  d2xx::Status status = d2xx::kOk;
  {
    std::lock_guard lock(mu_);
    if (flags != d2xx::kOpenByDescription || description != kAdapterDescription ||
        !connected_ || !attached_) {
      status = ft::kDeviceNotFound;
    } else if (open_ != nullptr) {
      status = ft::kDeviceNotOpened;  // one handle at a time, as on the real device
    } else {
      generation_ = (generation_ + 1) & 0xFFFF;
      if (generation_ == 0) generation_ = 1;
      open_ = reinterpret_cast<d2xx::Handle>(static_cast<std::uintptr_t>(0x5A580000u | generation_));
      lost_ = false;
      read_timeout_ms_ = 0;
      queue_.clear();
      event_ = nullptr;
      *handle = open_;
    }
  }
  if (flags != d2xx::kOpenByDescription) description = "flags " + std::to_string(flags);
  send_(wire::Pack(status == d2xx::kOk ? wire::Type::kOpen : wire::Type::kOpenFailed, description));
  return status;
}

d2xx::Status DriverCore::CheckLocked(d2xx::Handle h) const {
  if (h == nullptr || h != open_) return ft::kInvalidHandle;
  return lost_ ? ft::kIoError : d2xx::kOk;
}

d2xx::Status DriverCore::Configure(d2xx::Handle h, const std::string& report) {
  {
    std::lock_guard lock(mu_);
    if (const d2xx::Status s = CheckLocked(h); s != d2xx::kOk) return s;
  }
  send_(wire::Pack(wire::Type::kConfig, report));
  return d2xx::kOk;
}

d2xx::Status DriverCore::SetBaudRate(d2xx::Handle h, std::uint32_t baud) {
  return Configure(h, "FT_SetBaudRate " + std::to_string(baud));
}

d2xx::Status DriverCore::SetDataCharacteristics(d2xx::Handle h, std::uint8_t bits,
                                                std::uint8_t stop, std::uint8_t parity) {
  return Configure(h, "FT_SetDataCharacteristics " + std::to_string(bits) + " " +
                          std::to_string(stop) + " " + std::to_string(parity));
}

d2xx::Status DriverCore::SetFlowControl(d2xx::Handle h, std::uint16_t flow, std::uint8_t xon,
                                        std::uint8_t xoff) {
  char text[64];
  std::snprintf(text, sizeof text, "FT_SetFlowControl %u 0x%02X 0x%02X", unsigned{flow},
                unsigned{xon}, unsigned{xoff});
  return Configure(h, text);
}

d2xx::Status DriverCore::ResetDevice(d2xx::Handle h) { return Configure(h, "FT_ResetDevice"); }

d2xx::Status DriverCore::SetTimeouts(d2xx::Handle h, std::uint32_t read_ms, std::uint32_t write_ms) {
  const d2xx::Status s =
      Configure(h, "FT_SetTimeouts " + std::to_string(read_ms) + " " + std::to_string(write_ms));
  if (s == d2xx::kOk) {
    std::lock_guard lock(mu_);
    if (h == open_) read_timeout_ms_ = read_ms;
  }
  return s;
}

d2xx::Status DriverCore::GetQueueStatus(d2xx::Handle h, std::uint32_t* rx_bytes) {
  std::lock_guard lock(mu_);
  if (const d2xx::Status s = CheckLocked(h); s != d2xx::kOk) return s;
  if (rx_bytes == nullptr) return ft::kInvalidParameter;
  *rx_bytes = static_cast<std::uint32_t>(queue_.size());
  return d2xx::kOk;
}

d2xx::Status DriverCore::Read(d2xx::Handle h, void* buffer, std::uint32_t to_read,
                              std::uint32_t* read) {
  std::unique_lock lock(mu_);
  if (read != nullptr) *read = 0;
  if (const d2xx::Status s = CheckLocked(h); s != d2xx::kOk) return s;
  if (read == nullptr || (buffer == nullptr && to_read > 0)) return ft::kInvalidParameter;
  const std::uint32_t wait_ms =
      read_timeout_ms_ == 0 ? kMaxReadWaitMs : std::min(read_timeout_ms_, kMaxReadWaitMs);
  data_cv_.wait_for(lock, std::chrono::milliseconds(wait_ms), [&] {
    return queue_.size() >= to_read || h != open_ || lost_;
  });
  if (h != open_) return ft::kInvalidHandle;  // closed by another thread meanwhile
  const std::size_t n = std::min<std::size_t>(to_read, queue_.size());
  std::copy_n(queue_.begin(), n, static_cast<std::uint8_t*>(buffer));
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
  *read = static_cast<std::uint32_t>(n);
  // Bytes already queued are still delivered after an unplug; the loss shows
  // on the next queue-status call, as the link expects.
  return n == 0 && lost_ ? ft::kIoError : d2xx::kOk;
}

d2xx::Status DriverCore::Write(d2xx::Handle h, const void* buffer, std::uint32_t to_write,
                               std::uint32_t* written) {
  std::uint64_t last_rx = 0;
  {
    std::lock_guard lock(mu_);
    if (written != nullptr) *written = 0;
    if (const d2xx::Status s = CheckLocked(h); s != d2xx::kOk) return s;
    if (written == nullptr || (buffer == nullptr && to_write > 0)) return ft::kInvalidParameter;
    last_rx = last_rx_us_;
  }
  const std::uint64_t now = clock_();
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  std::uint32_t sent = 0;
  do {
    const std::uint32_t n = std::min(to_write - sent, kWriteChunk);
    if (!send_(wire::PackWrite(last_rx, now, std::span(bytes + sent, n)))) return ft::kIoError;
    sent += n;
  } while (sent < to_write);
  *written = sent;
  return d2xx::kOk;
}

d2xx::Status DriverCore::Close(d2xx::Handle h) {
  {
    std::lock_guard lock(mu_);
    if (h == nullptr || h != open_) return ft::kInvalidHandle;
    open_ = nullptr;
    lost_ = false;
    queue_.clear();
    event_ = nullptr;
    data_cv_.notify_all();
  }
  send_(wire::Pack(wire::Type::kClose, std::string_view{}));
  return d2xx::kOk;
}

d2xx::Status DriverCore::SetChars(d2xx::Handle h, std::uint8_t event, std::uint8_t event_on,
                                  std::uint8_t error, std::uint8_t error_on) {
  char text[64];
  std::snprintf(text, sizeof text, "FT_SetChars 0x%02X %u 0x%02X %u", unsigned{event}, unsigned{event_on},
                unsigned{error}, unsigned{error_on});
  return Configure(h, text);
}

d2xx::Status DriverCore::SetLatencyTimer(d2xx::Handle h, std::uint8_t ms) {
  return Configure(h, "FT_SetLatencyTimer " + std::to_string(ms));
}

d2xx::Status DriverCore::SetEventNotification(d2xx::Handle h, std::uint32_t mask, void* param) {
  const d2xx::Status s = Configure(h, "FT_SetEventNotification " + std::to_string(mask));
  if (s == d2xx::kOk) {
    std::lock_guard lock(mu_);
    if (h == open_) event_ = (mask & d2xx::kEventRxChar) != 0 ? param : nullptr;
  }
  return s;
}

}  // namespace zx::sim
