#include "link/codec.h"

#include <cstring>

namespace zx::link {

namespace {

bool IsReserved(std::uint8_t b) { return b == kStartByte || b == kEscapeByte || b == kEndMark; }

// Only the three reserved values are escaped; the adapter's firmware expects
// every other byte verbatim.
std::size_t PutEscaped(std::uint8_t b, std::uint8_t* out, std::size_t k) {
  if (IsReserved(b)) out[k++] = kEscapeByte;
  out[k++] = b;
  return k;
}

}  // namespace

std::uint8_t Checksum(std::span<const std::uint8_t> payload) {
  std::uint8_t sum = 0;
  for (std::uint8_t b : payload) sum = static_cast<std::uint8_t>(sum + b);
  return static_cast<std::uint8_t>(0u - sum);
}

std::size_t EncodeFrame(std::span<const std::uint8_t> payload, std::uint8_t* out) {
  out[0] = kStartByte;
  out[1] = kStartByte;
  std::size_t k = 2;
  for (std::uint8_t b : payload) k = PutEscaped(b, out, k);
  k = PutEscaped(Checksum(payload), out, k);
  out[k] = kEndMark;
  // The adapter wants a 00 after every frame; written explicitly so callers
  // need not pre-zero their buffer.
  out[k + 1] = 0x00;
  return k + 2;
}

std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> out(2 * payload.size() + 6);
  out.resize(EncodeFrame(payload, out.data()));
  return out;
}

void FrameDecoder::Reset() {
  std::memset(body_, 0, kRxBufSize);
  start_count_ = 0;
  in_body_ = false;
  escape_ = false;
  n_ = 0;
}

FrameDecoder::Result FrameDecoder::Feed(std::uint8_t byte) {
  if (!in_body_) {
    // Any byte but 0F breaks a start mark in the making, 05 and 04 included:
    // outside a frame they carry no meaning.
    if (byte != kStartByte) {
      start_count_ = 0;
      return Result::kMore;
    }
    if (++start_count_ < 2) return Result::kMore;
    start_count_ = 0;
    in_body_ = true;
    escape_ = false;
    // A previous frame fed through this decoder may have left its body behind;
    // the new body must be followed by zeros like a fresh receive.
    if (n_ != 0) std::memset(body_, 0, n_);
    n_ = 0;
    return Result::kMore;
  }

  if (!escape_ && byte == kEscapeByte) {
    escape_ = true;
    return Result::kMore;
  }
  if (!escape_ && byte == kEndMark) {
    in_body_ = false;
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < n_; ++i) sum = static_cast<std::uint8_t>(sum + body_[i]);
    return sum == 0 ? Result::kGood : Result::kBadChecksum;
  }
  // 0F inside a body is plain data: a lost end mark is caught by the checksum,
  // not by resynchronising on the next start mark.
  escape_ = false;
  if (n_ == kRxBufSize) {
    // No valid message is that long. Drop the frame without touching memory
    // past the buffer and hunt for the next start mark; the byte that did not
    // fit is discarded, not taken as the first byte of a start mark.
    Reset();
    ++oversized_;
    return Result::kMore;
  }
  body_[n_++] = byte;
  return Result::kMore;
}

}  // namespace zx::link
