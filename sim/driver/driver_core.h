// The behaviour of the FTD2XX.DLL double, without sockets or Win32.
//
// The exported driver functions call into one DriverCore; a connection thread
// feeds it what the simulator sends (OnConnected / OnMessage / OnDisconnected)
// and the core sends its reports through the `send` callback. It mirrors the
// real driver as the link sees it: the device count, open by description only
// while the adapter is attached, a local receive queue, and a handle that fails
// with FT_IO_ERROR once the adapter is unplugged or the simulator goes away,
// until the program closes it. Handles are tokens, never dereferenced, so any
// bad handle gets FT_INVALID_HANDLE instead of a crash. Like the real driver it
// takes the chip's settings (reported, as the line settings are) and sets the
// event given to FT_SetEventNotification whenever bytes arrive. Thread-safe.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/d2xx.h"
#include "sim/protocol.h"

namespace zx::sim {

namespace ft {
constexpr d2xx::Status kInvalidHandle = 1;
constexpr d2xx::Status kDeviceNotFound = 2;
constexpr d2xx::Status kDeviceNotOpened = 3;
constexpr d2xx::Status kIoError = 4;
constexpr d2xx::Status kInvalidParameter = 6;
constexpr d2xx::Status kNotSupported = 17;
}  // namespace ft

constexpr const char* kAdapterDescription = "Zarvex adapter";

class DriverCore {
 public:
  // `send` gets one packed message; false when there is no connection.
  using Send = std::function<bool(const std::vector<std::uint8_t>&)>;
  // Microseconds on one steady clock of this process.
  using Clock = std::function<std::uint64_t()>;
  // Sets the event that FT_SetEventNotification was given (SetEvent on Windows).
  using Signal = std::function<void(void* event)>;

  DriverCore(Send send, Clock clock, Signal signal = {});

  void OnConnected();
  void OnMessage(const wire::Message& message);
  void OnDisconnected();

  d2xx::Status ListDevices(void* arg1, void* arg2, std::uint32_t flags);
  d2xx::Status OpenEx(void* arg1, std::uint32_t flags, d2xx::Handle* handle);
  d2xx::Status SetBaudRate(d2xx::Handle h, std::uint32_t baud);
  d2xx::Status SetDataCharacteristics(d2xx::Handle h, std::uint8_t bits, std::uint8_t stop,
                                      std::uint8_t parity);
  d2xx::Status SetFlowControl(d2xx::Handle h, std::uint16_t flow, std::uint8_t xon,
                              std::uint8_t xoff);
  d2xx::Status ResetDevice(d2xx::Handle h);
  d2xx::Status SetTimeouts(d2xx::Handle h, std::uint32_t read_ms, std::uint32_t write_ms);
  d2xx::Status GetQueueStatus(d2xx::Handle h, std::uint32_t* rx_bytes);
  d2xx::Status Read(d2xx::Handle h, void* buffer, std::uint32_t to_read, std::uint32_t* read);
  d2xx::Status Write(d2xx::Handle h, const void* buffer, std::uint32_t to_write,
                     std::uint32_t* written);
  d2xx::Status Close(d2xx::Handle h);
  d2xx::Status SetChars(d2xx::Handle h, std::uint8_t event, std::uint8_t event_on, std::uint8_t error,
                        std::uint8_t error_on);
  d2xx::Status SetLatencyTimer(d2xx::Handle h, std::uint8_t ms);
  d2xx::Status SetEventNotification(d2xx::Handle h, std::uint32_t mask, void* param);

 private:
  // Status of `h` for a call that needs a live device: 0, kInvalidHandle or kIoError.
  d2xx::Status CheckLocked(d2xx::Handle h) const;
  d2xx::Status Configure(d2xx::Handle h, const std::string& report);

  Send send_;
  Clock clock_;
  Signal signal_;
  mutable std::mutex mu_;
  std::condition_variable data_cv_;
  bool connected_ = false;
  bool attached_ = false;
  bool other_ = false;
  d2xx::Handle open_ = nullptr;  // the one valid handle, null when closed
  bool lost_ = false;            // the open handle's device is gone
  std::uint32_t generation_ = 0;
  std::uint32_t read_timeout_ms_ = 0;
  std::deque<std::uint8_t> queue_;
  std::uint64_t last_rx_us_ = 0;
  void* event_ = nullptr;  // set for received bytes while the handle is open
};

}  // namespace zx::sim
