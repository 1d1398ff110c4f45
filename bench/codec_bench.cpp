// Throughput of the frame codec, reported per byte of payload (encode) and per
// byte on the wire (decode).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "link/codec.h"

namespace {

using zx::link::EncodeFrame;
using zx::link::FrameDecoder;

// Payloads of the given length, one in three bytes a reserved value so the
// escape path is exercised about as often as in touch reports.
std::vector<std::uint8_t> Payload(std::size_t n) {
  std::vector<std::uint8_t> p(n);
  for (std::size_t i = 0; i < n; ++i) p[i] = (i % 3 == 0) ? 0x0F : static_cast<std::uint8_t>(0x30 + i);
  return p;
}

void BM_Encode(benchmark::State& state) {
  const auto payload = Payload(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint8_t> out(2 * payload.size() + 6);
  for (auto _ : state) {
    benchmark::DoNotOptimize(EncodeFrame(payload, out.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Encode)->Arg(2)->Arg(7)->Arg(250);

void BM_Decode(benchmark::State& state) {
  // A stream of frames as the adapter sends them, with a stray byte between.
  std::vector<std::uint8_t> wire;
  for (int i = 0; i < 64; ++i) {
    auto frame = EncodeFrame(Payload(static_cast<std::size_t>(state.range(0))));
    wire.insert(wire.end(), frame.begin(), frame.end());
  }
  std::array<std::uint8_t, zx::link::kRxBufSize> body{};
  FrameDecoder decoder(body.data());
  decoder.Reset();
  std::size_t good = 0;
  for (auto _ : state) {
    for (std::uint8_t b : wire) good += decoder.Feed(b) == FrameDecoder::Result::kGood;
    benchmark::DoNotOptimize(good);
  }
  if (good != 64 * static_cast<std::size_t>(state.iterations())) state.SkipWithError("frames lost");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wire.size()));
}
BENCHMARK(BM_Decode)->Arg(2)->Arg(7)->Arg(250);

}  // namespace
