#include "link/codec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "tests/unit/fake_d2xx.h"

namespace zx::link {
namespace {

using test::Hex;
using ::testing::ElementsAreArray;
using Result = FrameDecoder::Result;

struct EncodeCase {
  const char* payload;
  const char* written;
};

// The requests the program sends, and one payload with escapes in it.
constexpr EncodeCase kEncodeCases[] = {
    {"F0 01", "0F 0F F0 01 05 0F 04 00"},
    {"F0 02", "0F 0F F0 02 0E 04 00"},
    {"F5 01", "0F 0F F5 01 0A 04 00"},
    {"FA 01", "0F 0F FA 01 05 05 04 00"},
    {"FA 02", "0F 0F FA 02 05 04 04 00"},
    {"FA 03", "0F 0F FA 03 03 04 00"},
    {"FA 04", "0F 0F FA 05 04 02 04 00"},
    {"FA 05", "0F 0F FA 05 05 01 04 00"},
    {"A0 04 0F", "0F 0F A0 05 04 05 0F 4D 04 00"},
};

TEST(EncodeFrame, WritesExactBytes) {
  for (const auto& c : kEncodeCases) {
    SCOPED_TRACE(c.payload);
    const auto payload = Hex(c.payload);
    const auto expected = Hex(c.written);
    EXPECT_THAT(EncodeFrame(payload), ElementsAreArray(expected));

    // The pointer form into a dirty buffer: same bytes, length returned, and
    // nothing touched behind the trailing 00.
    std::array<std::uint8_t, 32> out;
    out.fill(0xEE);
    const std::size_t n = EncodeFrame(payload, out.data());
    ASSERT_EQ(n, expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
    EXPECT_EQ(out[n], 0xEE);
  }
}

TEST(Checksum, MakesTheSumZero) {
  EXPECT_EQ(Checksum({}), 0x00);
  EXPECT_EQ(Checksum(Hex("F0 01")), 0x0F);
  EXPECT_EQ(Checksum(Hex("A0 04 0F")), 0x4D);
  EXPECT_EQ(Checksum(Hex("00")), 0x00);
  EXPECT_EQ(Checksum(Hex("80 80")), 0x00);
  EXPECT_EQ(Checksum(Hex("FF FF FF")), 0x03);  // sum wraps: 0x2FD
}

// Feeds `wire` until the decoder reports a finished frame.
struct Decoded {
  bool finished = false;
  Result result = Result::kMore;
  std::vector<std::uint8_t> body;
  bool zeros_after = true;
};

Decoded Decode(const std::vector<std::uint8_t>& wire) {
  std::array<std::uint8_t, kRxBufSize> buf;
  buf.fill(0xEE);
  FrameDecoder d(buf.data());
  d.Reset();
  Decoded out;
  for (std::uint8_t b : wire) {
    out.result = d.Feed(b);
    if (out.result != Result::kMore) {
      out.finished = true;
      break;
    }
  }
  out.body.assign(buf.begin(), buf.begin() + d.length());
  out.zeros_after = std::all_of(buf.begin() + d.length(), buf.end(), [](std::uint8_t b) { return b == 0; });
  return out;
}

struct DecodeCase {
  const char* name;
  const char* wire;
  Result result;
  const char* body;
};

constexpr DecodeCase kDecodeCases[] = {
    {"touch example", "0F 0F A0 05 04 05 0F 4D 04", Result::kGood, "A0 04 0F 4D"},
    {"empty body", "0F 0F 04", Result::kGood, ""},
    {"third 0F is data", "0F 0F 0F A1 50 04", Result::kGood, "0F A1 50"},
    {"other byte resets start count", "0F 33 0F 04 0F 0F F5 01 0A 04", Result::kGood, "F5 01 0A"},
    {"escape byte resets start count", "0F 05 0F 04 0F 0F F5 01 0A 04", Result::kGood, "F5 01 0A"},
    {"end mark resets start count", "0F 04 0F 05 04 0F 0F F5 01 0A 04", Result::kGood, "F5 01 0A"},
    {"noise before the frame", "00 FF 04 05 0F 00 0F 0F A1 84 02 D9 04", Result::kGood, "A1 84 02 D9"},
    {"escapes in the body", "0F 0F 05 04 05 05 05 0F 05 41 A7 04", Result::kGood, "04 05 0F 41 A7"},
    {"05 04 04 stores 04 then ends", "0F 0F FC 05 04 04", Result::kGood, "FC 04"},
    {"unescaped 0F in body is data", "0F 0F A1 0F 0F 84 02 BB 04", Result::kGood, "A1 0F 0F 84 02 BB"},
    {"one-byte body 00", "0F 0F 00 04", Result::kGood, "00"},
    {"one-byte body 01", "0F 0F 01 04", Result::kBadChecksum, "01"},
    {"bad checksum keeps the body", "0F 0F A1 84 02 00 04", Result::kBadChecksum, "A1 84 02 00"},
    {"lost end mark runs into the next frame", "0F 0F A1 84 0F 0F F0 01 05 0F 04", Result::kBadChecksum,
     "A1 84 0F 0F F0 01 0F"},
    {"unknown type is still good", "0F 0F 42 BE 04", Result::kGood, "42 BE"},
    {"no end mark yet", "0F 0F A1 84", Result::kMore, "A1 84"},
};

TEST(FrameDecoder, DecodesWireSequences) {
  for (const auto& c : kDecodeCases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(Hex(c.wire));
    EXPECT_EQ(d.result, c.result);
    EXPECT_THAT(d.body, ElementsAreArray(Hex(c.body)));
    EXPECT_TRUE(d.zeros_after);
  }
}

TEST(FrameDecoder, RoundTripsEncodedPayloads) {
  std::mt19937 rng(7);
  std::array<std::uint8_t, kRxBufSize> buf{};
  FrameDecoder d(buf.data());
  d.Reset();
  for (int i = 0; i < 500; ++i) {
    // Biased towards the reserved values so escapes are common.
    std::vector<std::uint8_t> payload(1 + rng() % 250);
    for (auto& b : payload) b = (rng() % 3 == 0) ? std::array<std::uint8_t, 3>{4, 5, 15}[rng() % 3] : rng();
    const auto wire = EncodeFrame(payload);
    ASSERT_LE(wire.size(), 2 * payload.size() + 6);
    ASSERT_EQ(wire.back(), 0x00);
    Result r = Result::kMore;
    for (std::size_t k = 0; k + 1 < wire.size(); ++k) {
      r = d.Feed(wire[k]);
      ASSERT_EQ(r == Result::kMore, k + 2 < wire.size()) << "frame " << i << " byte " << k;
    }
    ASSERT_EQ(r, Result::kGood);
    payload.push_back(Checksum(payload));
    ASSERT_EQ(d.length(), payload.size());
    ASSERT_TRUE(std::equal(payload.begin(), payload.end(), buf.begin()));
    // The stream goes on: the trailing 00 is noise for the next hunt.
    d.Feed(wire.back());
  }
}

TEST(FrameDecoder, NextFrameInAStreamLeavesOnlyZerosBehindIt) {
  std::array<std::uint8_t, kRxBufSize> buf{};
  FrameDecoder d(buf.data());
  d.Reset();
  for (std::uint8_t b : Hex("0F 0F A1 84 02 D9 04")) d.Feed(b);
  Result r = Result::kMore;
  for (std::uint8_t b : Hex("0F 0F 00 04")) r = d.Feed(b);
  EXPECT_EQ(r, Result::kGood);
  EXPECT_EQ(d.length(), 1u);
  EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](std::uint8_t b) { return b == 0; }));
}

// A buffer with guard bytes on both sides, to catch any store outside it.
struct GuardedBody {
  static constexpr std::size_t kGuard = 64;
  std::array<std::uint8_t, kGuard + kRxBufSize + kGuard> raw;
  GuardedBody() { raw.fill(0xEE); }
  std::uint8_t* body() { return raw.data() + kGuard; }
  bool guards_intact() const {
    auto eq = [](std::uint8_t b) { return b == 0xEE; };
    return std::all_of(raw.begin(), raw.begin() + kGuard, eq) &&
           std::all_of(raw.end() - kGuard, raw.end(), eq);
  }
};

Result FeedAll(FrameDecoder& d, const std::vector<std::uint8_t>& bytes) {
  Result r = Result::kMore;
  for (std::uint8_t b : bytes) {
    r = d.Feed(b);
    if (r != Result::kMore) break;
  }
  return r;
}

TEST(FrameDecoder, LargestBodyFitsExactly) {
  // 250 payload bytes, many escaped, so the wire is far longer than the body.
  std::vector<std::uint8_t> payload(250);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = (i % 2) ? 0x05 : 0x30;
  auto wire = EncodeFrame(payload);
  wire.pop_back();

  GuardedBody g;
  FrameDecoder d(g.body());
  d.Reset();
  EXPECT_EQ(FeedAll(d, wire), Result::kGood);
  EXPECT_EQ(d.length(), kRxBufSize);
  EXPECT_EQ(g.body()[kRxBufSize - 1], Checksum(payload));
  EXPECT_TRUE(g.guards_intact());
  EXPECT_EQ(d.oversized(), 0u);
}

TEST(FrameDecoder, OversizedBodyIsDroppedAndTheNextFrameDecodes) {
  GuardedBody g;
  FrameDecoder d(g.body());
  d.Reset();

  std::vector<std::uint8_t> wire = Hex("0F 0F");
  wire.insert(wire.end(), 400, 0x33);
  wire.push_back(0x04);  // the end of the oversized frame, seen while hunting
  EXPECT_EQ(FeedAll(d, wire), Result::kMore);
  EXPECT_EQ(d.oversized(), 1u);
  EXPECT_FALSE(d.in_body());
  EXPECT_TRUE(g.guards_intact());
  EXPECT_TRUE(std::all_of(g.body(), g.body() + kRxBufSize, [](std::uint8_t b) { return b == 0; }));

  EXPECT_EQ(FeedAll(d, Hex("0F 0F F5 01 0A 04")), Result::kGood);
  EXPECT_THAT(std::vector<std::uint8_t>(g.body(), g.body() + d.length()), ElementsAreArray(Hex("F5 01 0A")));
  EXPECT_TRUE(std::all_of(g.body() + d.length(), g.body() + kRxBufSize, [](std::uint8_t b) { return b == 0; }));
}

TEST(FrameDecoder, OversizedBodyEndingInEscapesStaysInBounds) {
  // The 252nd body byte arrives behind an escape; the escape itself stores
  // nothing, so the drop must come at the escaped byte.
  GuardedBody g;
  FrameDecoder d(g.body());
  d.Reset();
  std::vector<std::uint8_t> wire = Hex("0F 0F");
  for (int i = 0; i < 300; ++i) wire.insert(wire.end(), {0x05, 0x04});
  EXPECT_EQ(FeedAll(d, wire), Result::kMore);
  EXPECT_EQ(d.oversized(), 1u);
  EXPECT_TRUE(g.guards_intact());
}

}  // namespace
}  // namespace zx::link
