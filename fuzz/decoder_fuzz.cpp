// The frame decoder as the link feeds it, one byte at a time.
//
// First input byte, low bit clear: the rest is raw line bytes (noise, cut and
// over-long frames, anything). Low bit set: the rest is a list of payloads,
// each a length byte and that many bytes, that are framed with their correct
// checksum and escapes, optionally with line noise between them, so the
// fuzzer reaches whole good frames: each must come out exactly as it went in.
//
// The body buffer is a heap block of exactly the receive buffer's size, so a
// write one past its end is caught by the address sanitizer.
#include <cstring>
#include <memory>

#include "fuzz/frames.h"
#include "fuzz/fuzz_input.h"
#include "link/codec.h"

namespace {

using zx::fuzz::Input;
using zx::link::FrameDecoder;
using zx::link::kRxBufSize;

struct Checked {
  std::unique_ptr<std::uint8_t[]> body{new std::uint8_t[kRxBufSize]};
  FrameDecoder decoder{body.get()};
  Checked() { decoder.Reset(); }

  // Feeds one byte; checks what the decoder promises about its buffer.
  FrameDecoder::Result Feed(std::uint8_t b) {
    const FrameDecoder::Result r = decoder.Feed(b);
    ZX_FUZZ_CHECK(decoder.length() <= kRxBufSize);
    if (r != FrameDecoder::Result::kMore) {
      std::uint8_t sum = 0;
      for (std::size_t i = 0; i < decoder.length(); ++i) sum = static_cast<std::uint8_t>(sum + body[i]);
      ZX_FUZZ_CHECK((sum == 0) == (r == FrameDecoder::Result::kGood));
      // Whatever the frame did not fill reads as zero.
      for (std::size_t i = decoder.length(); i < kRxBufSize; ++i) ZX_FUZZ_CHECK(body[i] == 0);
    }
    return r;
  }
};

void RawBytes(Input& in) {
  Checked c;
  for (std::uint8_t b : in.Rest()) c.Feed(b);
}

void ListOfFrames(Input& in) {
  const zx::fuzz::FrameList list = zx::fuzz::ReadFrameList(in);
  Checked c;
  std::size_t next = 0;
  for (std::uint8_t b : list.wire) {
    const FrameDecoder::Result r = c.Feed(b);
    if (r == FrameDecoder::Result::kMore) continue;
    // Every frame comes out good, whole and in order: payload, then checksum.
    ZX_FUZZ_CHECK(r == FrameDecoder::Result::kGood);
    ZX_FUZZ_CHECK(next < list.payloads.size());
    const auto& payload = list.payloads[next++];
    ZX_FUZZ_CHECK(c.decoder.length() == payload.size() + 1);
    ZX_FUZZ_CHECK(payload.empty() || std::memcmp(c.body.get(), payload.data(), payload.size()) == 0);
    ZX_FUZZ_CHECK(c.body[payload.size()] == zx::link::Checksum(payload));
  }
  ZX_FUZZ_CHECK(next == list.payloads.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  if (in.Byte() & 1)
    ListOfFrames(in);
  else
    RawBytes(in);
  return 0;
}
