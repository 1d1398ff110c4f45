// The virtual adapter's far end: a loopback TCP server that the project's
// FTD2XX.DLL double connects to. It plays the USB adapter and the head unit:
// it can attach and detach the device, send bytes and frames to the program,
// and it records, decoded, every write the program makes and every driver call
// that changes the device's state (open, configuration, close).
//
// Used by the interactive prompt (zarvex-sim) and, in-process, by the
// end-to-end tests. Thread-safe: the network runs on its own thread; every
// public call may be made from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zx::sim {

// Default port; the driver double and the simulator both read ZX_SIM_PORT.
constexpr std::uint16_t kDefaultPort = 47811;
std::uint16_t PortFromEnvironment();

// One thing the simulator saw the program do through the driver.
struct Event {
  enum class Kind {
    kConnected,     // the driver double connected (the program loaded it)
    kDisconnected,  // its connection ended (the program exited)
    kOpen,          // FT_OpenEx succeeded; text = description used
    kOpenFailed,    // FT_OpenEx refused; text = description used
    kConfig,        // a configuration call; text = "FT_SetBaudRate 19200" etc.
    kWrite,         // FT_Write; bytes = what was written (frame + 00)
    kClose,         // FT_Close
    kAnswer,        // the simulator answered a request by itself (auto-answer);
                    // payload = the report sent, text = the request's name
  };
  Kind kind;
  std::chrono::steady_clock::time_point at;  // when the simulator received it
  std::vector<std::uint8_t> bytes;           // kWrite: raw bytes written
  std::vector<std::uint8_t> payload;         // kWrite: decoded payload (checksum removed)
  bool checksum_ok = false;                  // kWrite: decoded with a good checksum
  std::string text;
  // Driver-side timing of a write, in microseconds of the driver's clock:
  // when the last byte of the latest frame sent to the program entered the
  // driver's queue, and when this write was made. 0 when unknown.
  std::uint64_t driver_last_rx_us = 0;
  std::uint64_t driver_write_us = 0;
};

// What the adapter says about itself in a version report: its firmware
// version and the character of the changer mode it emulates.
struct Identity {
  std::uint8_t major = 1;
  std::uint8_t minor = 5;
  std::uint8_t mode = 'C';
};

// The mode character the adapter reports after a mode request with argument
// 1 to 5; nullopt for any other argument.
std::optional<std::uint8_t> ModeCharacter(std::uint8_t request_argument);

class Simulator {
 public:
  explicit Simulator(std::uint16_t port = PortFromEnvironment());
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Starts listening; false (with a reason) when the port cannot be bound.
  bool Start(std::string* error = nullptr);
  std::uint16_t port() const;

  // Device presence as the driver reports it (FT_ListDevices / FT_OpenEx).
  void Attach();                 // the adapter "Zarvex adapter" is plugged in
  void Detach();                 // unplugged: the open handle fails from now on
  void AttachOther(bool present); // another D2XX device with another description
  bool connected() const;        // a driver double is connected
  bool device_open() const;      // the program holds the adapter open

  // Bytes to the program, as they would arrive on the wire.
  void SendRaw(const std::vector<std::uint8_t>& bytes);
  void SendFrame(const std::vector<std::uint8_t>& payload);          // good checksum
  void SendBadChecksum(const std::vector<std::uint8_t>& payload);    // checksum off by one

  // A finger on the head unit's panel: its touch report goes out at once and
  // again every HeldTouch::kPeriod until ReleaseTouch, which sends the
  // release report (A0 00 00); no repeat ever follows that release. Another
  // HoldTouch moves the finger. Needs Start.
  void HoldTouch(std::uint8_t x, std::uint8_t y);
  void ReleaseTouch();
  bool touch_held() const;

  // The adapter's own answers, off unless switched on, so that a test sees
  // only the reports it sends itself. On: a status request (F5 01) is answered
  // with a version report of the identity, and a mode request (FA 1..5) first
  // takes the new mode into the identity, then is answered the same way.
  void SetAutoAnswer(bool on);
  bool auto_answer() const;
  void SetIdentity(const Identity& identity);
  Identity identity() const;

  // Everything seen so far, in order; and waiting for something to come.
  std::vector<Event> Events() const;
  void ClearEvents();
  // Waits until an event for which `match` is true arrives (looking at events not
  // yet returned by an earlier WaitFor), or the timeout passes.
  std::optional<Event> WaitFor(const std::function<bool(const Event&)>& match,
                               std::chrono::milliseconds timeout);
  // Called for every event as it arrives (the interactive prompt prints them).
  void SetListener(std::function<void(const Event&)> listener);

 private:
  struct Impl;
  Impl* impl_;
};

// Human-readable one-line form of an event, with the request decoded by name
// ("CmdStatus F5 01  [0F 0F F5 01 0A 04 00]").
std::string Describe(const Event& event);

}  // namespace zx::sim
