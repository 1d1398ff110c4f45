// Wire protocol between the FTD2XX.DLL double (inside the program) and the
// simulator, over one loopback TCP connection.
//
// Every message is a 5-byte header, the body length as 32-bit little-endian and
// a type byte, followed by the body. Bodies hold either raw bytes or text, except
// kState (two flag bytes) and kWrite (two 64-bit little-endian microsecond stamps,
// then the bytes written). A length above kMaxBody marks the stream as broken:
// both ends then drop the connection rather than buffer without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zx::sim::wire {

constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kHeaderSize = 5;
constexpr std::uint32_t kMaxBody = 1u << 20;

enum class Type : std::uint8_t {
  // double -> simulator
  kHello = 0x01,       // body: protocol version byte
  kOpen = 0x02,        // FT_OpenEx succeeded; body: description text
  kOpenFailed = 0x03,  // FT_OpenEx refused; body: description text
  kConfig = 0x04,      // a configuration call; body: "FT_SetBaudRate 19200"
  kWrite = 0x05,       // FT_Write; body: last_rx_us, write_us, bytes
  kClose = 0x06,       // FT_Close; empty body
  // simulator -> double
  kState = 0x81,       // body: attached (0/1), other device present (0/1)
  kData = 0x82,        // bytes from the adapter to the program
};

struct Message {
  Type type;
  std::vector<std::uint8_t> body;
};

std::vector<std::uint8_t> Pack(Type type, std::span<const std::uint8_t> body);
std::vector<std::uint8_t> Pack(Type type, std::string_view text);
std::vector<std::uint8_t> PackState(bool attached, bool other);
std::vector<std::uint8_t> PackWrite(std::uint64_t last_rx_us, std::uint64_t write_us,
                                    std::span<const std::uint8_t> bytes);

struct WriteReport {
  std::uint64_t last_rx_us = 0;
  std::uint64_t write_us = 0;
  std::vector<std::uint8_t> bytes;
};
// nullopt when the body is shorter than the two stamps.
std::optional<WriteReport> ParseWrite(std::span<const std::uint8_t> body);

inline std::string Text(const Message& m) { return std::string(m.body.begin(), m.body.end()); }

// Reassembles messages from a byte stream cut at arbitrary points.
class Reader {
 public:
  void Feed(const std::uint8_t* data, std::size_t n);
  // The next complete message, or nullopt when more bytes are needed or the
  // stream is broken.
  std::optional<Message> Next();
  bool broken() const { return broken_; }

 private:
  std::vector<std::uint8_t> buf_;
  std::size_t pos_ = 0;
  bool broken_ = false;
};

}  // namespace zx::sim::wire
