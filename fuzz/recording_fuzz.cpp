// The recording's reader, as the simulator's replay and the converter read
// a file someone sent.
//
// First input byte, low bit set: the rest follows a good version line, so the
// fuzzer spends its time on the events; clear: the rest is the whole file.
// Every event read must be one the writer could have written (a body of at
// most 251 bytes, a short printable reason), write back as a line that reads
// back the same, and, for a frame, go on the wire and through the link's
// decoder whole: good exactly when its sum is 0.
#include <algorithm>
#include <sstream>
#include <string>

#include "fuzz/fuzz_input.h"
#include "link/codec.h"
#include "link/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zx::fuzz::Input in(data, size);
  const bool headed = (in.Byte() & 1) != 0;
  const auto rest = in.Rest();
  std::string text = headed ? std::string(zx::link::kRecordingHeader) + "\n" : std::string();
  text.append(reinterpret_cast<const char*>(rest.data()), rest.size());
  std::istringstream stream(text);
  zx::link::RecordingReader reader(stream);
  ZX_FUZZ_CHECK(!headed || reader.error().empty());
  std::size_t events = 0;
  std::uint8_t body[zx::link::kRxBufSize];
  while (auto e = reader.Next()) {
    ++events;
    ZX_FUZZ_CHECK(e->bytes.size() <= zx::link::kRxBufSize);
    ZX_FUZZ_CHECK(e->reason.size() <= zx::link::kMaxReason);
    for (char c : e->reason) ZX_FUZZ_CHECK(c >= 0x20 && c < 0x7F);
    const std::string line = zx::link::FormatRecordedLine(*e);
    ZX_FUZZ_CHECK(line.size() <= zx::link::kMaxRecordingLine);
    ZX_FUZZ_CHECK(zx::link::ParseRecordedLine(line) == e);
    if (e->kind != zx::link::RecordKind::kRx) continue;
    zx::link::FrameDecoder decoder(body);
    decoder.Reset();
    zx::link::FrameDecoder::Result r = zx::link::FrameDecoder::Result::kMore;
    for (std::uint8_t b : zx::link::FrameOfBody(e->bytes)) {
      ZX_FUZZ_CHECK(r == zx::link::FrameDecoder::Result::kMore);
      r = decoder.Feed(b);
    }
    std::uint8_t sum = 0;
    for (std::uint8_t b : e->bytes) sum = static_cast<std::uint8_t>(sum + b);
    ZX_FUZZ_CHECK(r == (sum == 0 ? zx::link::FrameDecoder::Result::kGood : zx::link::FrameDecoder::Result::kBadChecksum));
    ZX_FUZZ_CHECK(decoder.length() == e->bytes.size());
    ZX_FUZZ_CHECK(std::equal(e->bytes.begin(), e->bytes.end(), body));
  }
  // Every line is an event, a note, blank or counted as damaged.
  std::size_t lines = text.empty() ? 0 : 1;
  for (char c : text) lines += c == '\n';
  ZX_FUZZ_CHECK(events + reader.damaged() <= lines);
  return 0;
}
