#include "tests/unit/fake_d2xx.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace zx::test {

namespace {

FakeD2xx* g_current = nullptr;

std::string Num(std::uint32_t v) { return std::to_string(v); }

std::string Hex0x(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

}  // namespace

std::vector<std::uint8_t> Hex(const std::string& text) {
  std::vector<std::uint8_t> out;
  std::istringstream in(text);
  std::string token;
  while (in >> token) out.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
  return out;
}

std::string HexText(const std::uint8_t* data, std::size_t n) {
  std::string out;
  char cell[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(cell, sizeof cell, i ? " %02X" : "%02X", data[i]);
    out += cell;
  }
  return out;
}

// The static entry points. Each records under the lock and answers from the
// script; a handle other than the open one counts as misuse.
struct FakeD2xx::Api {
  static FakeD2xx& F() { return *g_current; }

  static bool Check(FakeD2xx& f, d2xx::Handle h) {
    if (h == &f && f.open_) return true;
    ++f.misuse_;
    return false;
  }

  static d2xx::Status ZX_WINAPI FT_ListDevices(void* count, void* arg2, std::uint32_t flags) {
    FakeD2xx& f = F();
    std::lock_guard<std::mutex> lock(f.mutex_);
    f.calls_.push_back("FT_ListDevices(" + Hex0x(flags) + (arg2 ? ",arg2" : "") + ")");
    if (flags != d2xx::kListNumberOnly || count == nullptr) return kInvalidHandle;
    *static_cast<std::uint32_t*>(count) = static_cast<std::uint32_t>(f.devices_.size());
    return d2xx::kOk;
  }

  static d2xx::Status ZX_WINAPI FT_OpenEx(void* arg1, std::uint32_t flags, d2xx::Handle* handle) {
    FakeD2xx& f = F();
    std::lock_guard<std::mutex> lock(f.mutex_);
    const std::string description = arg1 ? static_cast<const char*>(arg1) : "(null)";
    f.calls_.push_back("FT_OpenEx(\"" + description + "\"," + Num(flags) + ")");
    if (f.open_) ++f.misuse_;
    if (flags != d2xx::kOpenByDescription ||
        std::find(f.devices_.begin(), f.devices_.end(), description) == f.devices_.end())
      return kDeviceNotFound;
    if (f.refuse_opens_ > 0) {
      --f.refuse_opens_;
      return kDeviceNotOpened;
    }
    f.open_ = true;
    f.lost_ = false;
    *handle = &f;
    return d2xx::kOk;
  }

  static d2xx::Status ZX_WINAPI FT_SetBaudRate(d2xx::Handle h, std::uint32_t baud) {
    return Simple(h, "FT_SetBaudRate(" + Num(baud) + ")");
  }
  static d2xx::Status ZX_WINAPI FT_SetDataCharacteristics(d2xx::Handle h, std::uint8_t bits, std::uint8_t stop,
                                                       std::uint8_t parity) {
    return Simple(h, "FT_SetDataCharacteristics(" + Num(bits) + "," + Num(stop) + "," + Num(parity) + ")");
  }
  static d2xx::Status ZX_WINAPI FT_SetFlowControl(d2xx::Handle h, std::uint16_t flow, std::uint8_t xon,
                                               std::uint8_t xoff) {
    return Simple(h, "FT_SetFlowControl(" + Num(flow) + "," + Hex0x(xon) + "," + Hex0x(xoff) + ")");
  }
  static d2xx::Status ZX_WINAPI FT_ResetDevice(d2xx::Handle h) { return Simple(h, "FT_ResetDevice()"); }
  static d2xx::Status ZX_WINAPI FT_SetTimeouts(d2xx::Handle h, std::uint32_t rd, std::uint32_t wr) {
    return Simple(h, "FT_SetTimeouts(" + Num(rd) + "," + Num(wr) + ")");
  }

  static d2xx::Status ZX_WINAPI FT_SetChars(d2xx::Handle h, std::uint8_t event, std::uint8_t event_on,
                                         std::uint8_t error, std::uint8_t error_on) {
    return Simple(h, "FT_SetChars(" + Hex0x(event) + "," + Num(event_on) + "," + Hex0x(error) + "," +
                         Num(error_on) + ")");
  }
  static d2xx::Status ZX_WINAPI FT_SetLatencyTimer(d2xx::Handle h, std::uint8_t ms) {
    return Simple(h, "FT_SetLatencyTimer(" + Num(ms) + ")");
  }
  static d2xx::Status ZX_WINAPI FT_SetEventNotification(d2xx::Handle h, std::uint32_t mask, void* param) {
    FakeD2xx& f = F();
    const d2xx::Status s = Simple(h, "FT_SetEventNotification(" + Num(mask) + ")");
    std::lock_guard<std::mutex> lock(f.mutex_);
    if (s == d2xx::kOk) f.event_ = (mask & d2xx::kEventRxChar) ? static_cast<FakeEvent*>(param) : nullptr;
    return s;
  }

  static d2xx::Status Simple(d2xx::Handle h, std::string call) {
    FakeD2xx& f = F();
    std::lock_guard<std::mutex> lock(f.mutex_);
    const std::string name = call.substr(0, call.find('('));
    f.calls_.push_back(std::move(call));
    if (!Check(f, h)) return kInvalidHandle;
    if (std::find(f.refused_.begin(), f.refused_.end(), name) != f.refused_.end()) return kIoError;
    return d2xx::kOk;
  }

  static d2xx::Status ZX_WINAPI FT_GetQueueStatus(d2xx::Handle h, std::uint32_t* rx_bytes) {
    FakeD2xx& f = F();
    std::lock_guard<std::mutex> lock(f.mutex_);
    f.calls_.push_back("FT_GetQueueStatus()");
    if (!Check(f, h)) return kInvalidHandle;
    if (f.lost_) return kIoError;
    if (!f.rx_.empty() && f.rx_.front() < 0) {
      f.rx_.pop_front();
      *rx_bytes = 0;
      return d2xx::kOk;
    }
    const auto gap = std::find(f.rx_.begin(), f.rx_.end(), -1);
    *rx_bytes = static_cast<std::uint32_t>(gap - f.rx_.begin());
    return d2xx::kOk;
  }

  static d2xx::Status ZX_WINAPI FT_Read(d2xx::Handle h, void* buffer, std::uint32_t to_read, std::uint32_t* read) {
    FakeD2xx& f = F();
    std::unique_lock<std::mutex> lock(f.mutex_);
    f.calls_.push_back("FT_Read(" + Num(to_read) + ")");
    *read = 0;
    if (!Check(f, h)) return kInvalidHandle;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (*read < to_read && !f.rx_.empty() && f.rx_.front() >= 0) {
      out[(*read)++] = static_cast<std::uint8_t>(f.rx_.front());
      f.rx_.pop_front();
    }
    if (f.hold_armed_ && *read > 0 && f.rx_.empty()) {
      f.hold_armed_ = false;
      f.holding_ = true;
      f.released_cv_.wait(lock, [&f] { return !f.holding_; });
    }
    return d2xx::kOk;
  }

  static d2xx::Status ZX_WINAPI FT_Write(d2xx::Handle h, void* buffer, std::uint32_t to_write,
                                      std::uint32_t* written) {
    FakeD2xx& f = F();
    std::function<void()> after;
    {
      std::lock_guard<std::mutex> lock(f.mutex_);
      const auto* bytes = static_cast<const std::uint8_t*>(buffer);
      f.calls_.push_back("FT_Write(" + HexText(bytes, to_write) + ")");
      *written = 0;
      if (!Check(f, h)) return kInvalidHandle;
      after = f.on_write_;
      if (!f.write_faults_.empty()) {
        const auto [status, n] = f.write_faults_.front();
        f.write_faults_.pop_front();
        *written = std::min(n, to_write);
        if (*written != 0) f.writes_.emplace_back(bytes, bytes + *written);
        return status;
      }
      f.writes_.emplace_back(bytes, bytes + to_write);
      *written = to_write;
    }
    if (after) after();
    return d2xx::kOk;
  }

  static d2xx::Status ZX_WINAPI FT_Close(d2xx::Handle h) {
    FakeD2xx& f = F();
    std::lock_guard<std::mutex> lock(f.mutex_);
    f.calls_.push_back("FT_Close()");
    if (!Check(f, h)) return kInvalidHandle;
    f.open_ = false;
    f.event_ = nullptr;
    return d2xx::kOk;
  }
};

FakeD2xx::FakeD2xx() { g_current = this; }

FakeD2xx::~FakeD2xx() {
  if (g_current == this) g_current = nullptr;
}

d2xx::Functions FakeD2xx::table(bool optional) { return d2xx::FunctionsOf<Api>(optional); }

void FakeD2xx::Attach(std::string description) {
  std::lock_guard<std::mutex> lock(mutex_);
  devices_.push_back(std::move(description));
}

void FakeD2xx::Unplug() {
  std::lock_guard<std::mutex> lock(mutex_);
  devices_.clear();
  rx_.clear();
  if (open_) lost_ = true;
}

void FakeD2xx::Arrive(std::vector<std::uint8_t> bytes) {
  FakeEvent* signal = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    rx_.insert(rx_.end(), bytes.begin(), bytes.end());
    if (open_ && !lose_signals_ && !bytes.empty()) signal = event_;
  }
  if (signal) signal->Set();
}

void FakeD2xx::Refuse(std::string call) {
  std::lock_guard<std::mutex> lock(mutex_);
  refused_.push_back(std::move(call));
}

void FakeD2xx::RefuseOpens(int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  refuse_opens_ = count;
}

void FakeD2xx::LoseSignals(bool lose) {
  std::lock_guard<std::mutex> lock(mutex_);
  lose_signals_ = lose;
}

void FakeD2xx::Idle(int polls) {
  std::lock_guard<std::mutex> lock(mutex_);
  rx_.insert(rx_.end(), static_cast<std::size_t>(std::max(polls, 0)), -1);
}

std::size_t FakeD2xx::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<std::size_t>(std::count_if(rx_.begin(), rx_.end(), [](int b) { return b >= 0; }));
}

bool FakeD2xx::open() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

void FakeD2xx::HoldLastRead() {
  std::lock_guard<std::mutex> lock(mutex_);
  hold_armed_ = true;
}

void FakeD2xx::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_armed_ = false;
    holding_ = false;
  }
  released_cv_.notify_all();
}

bool FakeD2xx::holding() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return holding_;
}

void FakeD2xx::OnWrite(std::function<void()> f) {
  std::lock_guard<std::mutex> lock(mutex_);
  on_write_ = std::move(f);
}

void FakeD2xx::FailWrite(d2xx::Status status, std::uint32_t written) {
  std::lock_guard<std::mutex> lock(mutex_);
  write_faults_.emplace_back(status, written);
}

void FakeD2xx::Note(std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(std::move(text));
}

std::vector<std::string> FakeD2xx::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

std::vector<std::vector<std::uint8_t>> FakeD2xx::writes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return writes_;
}

int FakeD2xx::misuse() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return misuse_;
}

}  // namespace zx::test
