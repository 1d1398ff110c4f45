// Fuzzer bytes read as a list of payloads that are framed the way the adapter
// sends them: correct checksum, escapes, end mark, with a little line noise
// in front of each frame. This lets a fuzzer get past the checksum to whole
// good frames, which a raw byte stream almost never reaches.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "link/codec.h"

namespace zx::fuzz {

struct FrameList {
  std::vector<std::uint8_t> wire;                   // everything the line carries
  std::vector<std::vector<std::uint8_t>> payloads;  // the frames in it, in order
};

// Whether the payloads are kept beside the wire: a target that only feeds the
// wire to a decoder saves an allocation per frame.
enum class Payloads { kKept, kDropped };

// Per frame: a control byte (top two bits: 0 to 3 noise bytes; low six bits:
// the payload length, 0 meaning "the next byte is the length"), the noise,
// then the payload. Payloads are at most 250 bytes, the largest that fits.
inline FrameList ReadFrameList(Input& in, Payloads payloads = Payloads::kKept) {
  FrameList list;
  // Most inputs fit; a run of short frames with noise may grow it once more.
  list.wire.reserve(in.left() * 3 + 16);
  std::vector<std::uint8_t> frame(2 * link::kRxBufSize + 6);
  while (!in.empty()) {
    const std::uint8_t control = in.Byte();
    // Noise that cannot make a start mark of its own; it may hold 04 and 05.
    for (std::uint8_t b : in.Bytes(control >> 6)) list.wire.push_back(b == link::kStartByte ? 0x00 : b);
    std::size_t length = control & 0x3F ? control & 0x3F : in.Byte();
    length = std::min(length, link::kRxBufSize - 1);
    const auto payload = in.Bytes(length);
    const std::size_t n = link::EncodeFrame(payload, frame.data());
    ZX_FUZZ_CHECK(n >= payload.size() + 5 && n <= 2 * payload.size() + 6);
    ZX_FUZZ_CHECK(frame[n - 2] == link::kEndMark && frame[n - 1] == 0x00);
    list.wire.insert(list.wire.end(), frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n));
    if (payloads == Payloads::kKept) list.payloads.emplace_back(payload.begin(), payload.end());
  }
  return list;
}

}  // namespace zx::fuzz
