// A scripted, recording stand-in for the adapter driver, for native tests.
//
// table() gives a d2xx::Functions whose entries are static functions routed to
// the FakeD2xx most recently constructed (one at a time; the handle it hands out
// is the object's own address and is checked on every call). Every call is
// appended to calls() as one text, in order, e.g.
//   FT_ListDevices(0x80000000)  FT_OpenEx("Zarvex adapter",2)
//   FT_SetBaudRate(19200)       FT_Write(0F 0F F5 01 0A 04 00)
//   FT_SetChars(0x4,1,0x0,0)    FT_SetEventNotification(1)
// The event that FT_SetEventNotification is given must point to a FakeEvent;
// it is set whenever bytes arrive, unless signals are being lost.
// Tests may add their own marks (sleeps, deliveries) with Note() to get one
// timeline. All members lock one mutex, so a link running on its own thread
// may be scripted from the test thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/d2xx.h"

namespace zx::test {

// The native stand-in for the driver's event object.
class FakeEvent {
 public:
  virtual ~FakeEvent() = default;
  virtual void Set() = 0;
};

class FakeD2xx {
 public:
  // Status codes the fake returns on failure (the driver's own values).
  static constexpr d2xx::Status kInvalidHandle = 1;
  static constexpr d2xx::Status kDeviceNotFound = 2;
  static constexpr d2xx::Status kDeviceNotOpened = 3;
  static constexpr d2xx::Status kIoError = 4;

  FakeD2xx();
  ~FakeD2xx();
  FakeD2xx(const FakeD2xx&) = delete;
  FakeD2xx& operator=(const FakeD2xx&) = delete;

  // With `optional` false the table lacks FT_SetChars, FT_SetLatencyTimer and
  // FT_SetEventNotification, as an older driver does.
  static d2xx::Functions table(bool optional = true);

  // The named call (e.g. "FT_SetEventNotification") fails from now on.
  void Refuse(std::string call);
  // The next `count` opens of an attached device fail with kDeviceNotOpened,
  // as while another program holds it or it is still coming back from a sleep.
  void RefuseOpens(int count);
  // While true, arriving bytes do not set the driver event.
  void LoseSignals(bool lose);

  // Devices attached, by description; FT_ListDevices counts them.
  void Attach(std::string description);
  // Removes every device; the open handle's queue status fails from now on.
  void Unplug();
  // Bytes the adapter sends; they reach the queue in order.
  void Arrive(std::vector<std::uint8_t> bytes);
  // The next `polls` queue-status calls report nothing, even with bytes behind.
  void Idle(int polls);
  std::size_t pending() const;  // bytes not yet read, idle marks not counted
  bool open() const;

  // The next FT_Read that takes the last byte that has arrived blocks there,
  // its byte taken, until Release(); holding() tells whether one is blocked.
  void HoldLastRead();
  void Release();
  bool holding() const;

  // Runs inside FT_Write after it has been recorded (the lock is not held).
  void OnWrite(std::function<void()> f);
  // The next write fails: it returns `status` having written `written` bytes
  // (a status of 0 with fewer bytes is a short write). Faults queue up.
  void FailWrite(d2xx::Status status, std::uint32_t written);

  void Note(std::string text);
  std::vector<std::string> calls() const;
  std::vector<std::vector<std::uint8_t>> writes() const;
  // Calls made with a wrong or closed handle, or an open while open.
  int misuse() const;

 private:
  struct Api;

  mutable std::mutex mutex_;
  std::vector<std::string> devices_;
  std::deque<int> rx_;  // byte values, -1 for one idle poll
  bool open_ = false;
  bool lost_ = false;  // unplugged while open
  std::condition_variable released_cv_;
  bool hold_armed_ = false;
  bool holding_ = false;
  std::function<void()> on_write_;
  std::deque<std::pair<d2xx::Status, std::uint32_t>> write_faults_;
  std::vector<std::string> refused_;
  int refuse_opens_ = 0;
  FakeEvent* event_ = nullptr;  // set by FT_SetEventNotification, cleared by FT_Close
  bool lose_signals_ = false;
  std::vector<std::string> calls_;
  std::vector<std::vector<std::uint8_t>> writes_;
  int misuse_ = 0;
};

// "0F 0F F5 01" -> bytes; for readable scripts and expectations.
std::vector<std::uint8_t> Hex(const std::string& text);
std::string HexText(const std::uint8_t* data, std::size_t n);

}  // namespace zx::test
