// Frame codec of the adapter protocol.
//
// A frame on the wire is 0F 0F, the payload and its checksum byte with 04, 05 and
// 0F escaped by a preceding 05, then the end mark 04. The program follows every
// frame it writes with one 00. The checksum byte makes the 8-bit sum of payload
// and checksum zero. Pure functions and a byte-at-a-time decoder; no I/O here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zx::link {

constexpr std::uint8_t kStartByte = 0x0F;
constexpr std::uint8_t kEscapeByte = 0x05;
constexpr std::uint8_t kEndMark = 0x04;

constexpr std::size_t kRxBufSize = 251;       // largest body: 250 payload bytes + checksum
constexpr std::size_t kTxBufSize = 65536;     // transmit buffer
constexpr std::size_t kRxByteBufSize = 65536; // one-byte reads land here

// (256 - sum mod 256) mod 256 of the bytes.
std::uint8_t Checksum(std::span<const std::uint8_t> payload);

// Builds the frame for `payload` from out[0] and puts the trailing 0x00 after
// the end mark. Returns the number of bytes to write: frame length + 1.
// `out` must hold at least 2 * payload.size() + 6 bytes.
std::size_t EncodeFrame(std::span<const std::uint8_t> payload, std::uint8_t* out);

// Convenience form for tests and the simulator: the bytes written, 00 included.
std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t> payload);

// The receiver's state machine: hunt for 0F 0F, then store the unescaped body
// into a caller-owned buffer of kRxBufSize bytes until an unescaped 04.
// Never stores beyond index kRxBufSize - 1: a body that would not fit is dropped,
// the buffer is zeroed again and the decoder goes back to hunting.
class FrameDecoder {
 public:
  enum class Result {
    kMore,         // byte taken, frame not finished
    kGood,         // frame ended, checksum good; body()[0..length()) holds it
    kBadChecksum,  // frame ended, checksum bad; the bad body is in the buffer
  };

  explicit FrameDecoder(std::uint8_t* body) : body_(body) {}

  // Zeroes the body buffer and starts a new hunt.
  void Reset();
  Result Feed(std::uint8_t byte);

  const std::uint8_t* body() const { return body_; }
  std::size_t length() const { return n_; }
  bool in_body() const { return in_body_; }
  // Frames dropped because their body exceeded the buffer, since construction.
  std::size_t oversized() const { return oversized_; }

 private:
  std::uint8_t* body_;
  int start_count_ = 0;
  bool in_body_ = false;
  bool escape_ = false;
  std::size_t n_ = 0;
  std::size_t oversized_ = 0;
};

}  // namespace zx::link
