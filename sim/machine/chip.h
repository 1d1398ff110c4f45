// The adapter's USB serial chip as the PC sees it: bytes come in from the UART
// and leave in USB packets, and when they leave is what a frame's delay on a
// real machine depends on.
//
// Rules: a packet carries at most 62 data bytes; a buffer that reaches 62 is a
// packet at once. Otherwise the buffer goes out when the event character has
// arrived (enabled, and not as the first byte of the buffer) or when the
// latency timer, counted from the last packet, has run out; the latter sends a
// packet even with no data. The host takes one packet per 1 ms USB frame.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace zx::sim::machine {

using Ns = std::int64_t;
constexpr Ns kMs = 1000000;
constexpr Ns kUsbFrame = kMs;
// One byte at 19200 baud, 10 bits a byte: when byte `i` (from 0) of a burst
// that starts at `start` has its last bit on the wire.
constexpr Ns ByteDone(Ns start, std::int64_t i) { return start + (i + 1) * 10 * 1000000000LL / 19200; }

struct ChipSettings {
  std::uint8_t latency_ms = 16;  // the chip's default
  bool event_enabled = false;
  std::uint8_t event_char = 0;
};

struct Packet {
  Ns at = 0;
  std::vector<std::uint8_t> bytes;  // empty: status only
};

class Chip {
 public:
  static constexpr std::size_t kPacketData = 62;

  ChipSettings settings;

  // A byte from the UART; calls come in time order, interleaved with Poll.
  void Receive(std::uint8_t byte);
  // The host's request at the start of USB frame `at`: the packet sent then.
  std::optional<Packet> Poll(Ns at);
  // Drops what the chip holds (a reset).
  void Purge();

 private:
  std::deque<std::vector<std::uint8_t>> full_;
  std::vector<std::uint8_t> buffer_;
  bool flush_ = false;
  Ns last_packet_ = 0;
};

}  // namespace zx::sim::machine
