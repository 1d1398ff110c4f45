#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/machine/chip.h"
#include "sim/machine/machine.h"
#include "tests/unit/fake_d2xx.h"

namespace zx::sim::machine {
namespace {

// Bytes from the UART at 19200 baud from `start_us`, then the host's requests
// at every 1 ms USB frame: the data packets that leave, as "ms:count".
std::vector<std::string> Packets(ChipSettings settings, double start_us, const std::vector<std::uint8_t>& bytes) {
  Chip chip;
  chip.settings = settings;
  const Ns start = static_cast<Ns>(start_us * 1000);
  std::vector<std::string> out;
  std::size_t next = 0;
  for (Ns frame = kUsbFrame; frame <= 300 * kMs; frame += kUsbFrame) {
    while (next < bytes.size() && ByteDone(start, static_cast<std::int64_t>(next)) <= frame)
      chip.Receive(bytes[next++]);
    if (auto p = chip.Poll(frame); p && !p->bytes.empty())
      out.push_back(std::to_string(frame / kMs) + ":" + std::to_string(p->bytes.size()));
  }
  return out;
}

TEST(MachineChip, FlushRules) {
  const ChipSettings plain{16, false, 0};
  const ChipSettings end_mark{16, true, 0x04};
  std::vector<std::uint8_t> burst(69, 0x55);
  burst.push_back(0x04);
  struct Case {
    const char* name;
    ChipSettings settings;
    double start_us;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> packets;
  };
  const Case cases[] = {
      // The last bit of the 7th byte is at 3.85 ms: sent at the next USB frame.
      {"a frame ending in the end mark leaves at once", end_mark, 200, test::Hex("0F 0F A1 84 02 D9 04"), {"4:7"}},
      {"without the event character it waits for the latency timer", plain, 200,
       test::Hex("0F 0F A1 84 02 D9 04"), {"16:7"}},
      {"an end mark that is the first byte of the buffer waits for the timer", end_mark, 200, test::Hex("04"),
       {"16:1"}},
      {"the timer runs from the last packet, even one without data", end_mark, 17000, test::Hex("0F 0F"),
       {"32:2"}},
      {"a 70-byte burst leaves as a full packet and the rest", {255, true, 0x04}, 0, burst, {"33:62", "37:8"}},
      {"a 2 ms timer sends a partial packet", {2, true, 0x04}, 200, test::Hex("0F 0F A1"), {"2:3"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Packets(c.settings, c.start_us, c.bytes), c.packets) << c.name;
  }
}

// The real link against the model at Windows' default tick: a frame reaches
// the main thread within the next USB frames after its end, and the silent
// link hardly wakes. Without the chip calls (an older driver) every frame
// still arrives, within what polling can promise.
TEST(MachineModel, EventDrivenLinkHearsAFrameAtItsEndAndSleepsWhenSilent) {
  MachineConfig now;
  now.frames = 200;
  now.idle_seconds = 10;
  const MachineResult r = RunMachine(now);
  EXPECT_EQ(r.undelivered, 0);
  EXPECT_LE(Quantile(r.latency_ms, 1.0), 2.0);
  EXPECT_LE(r.idle_wakes_per_s, 2.0);

  MachineConfig before = now;
  before.chip_calls = false;
  before.high_res_timer = false;
  const MachineResult b = RunMachine(before);
  EXPECT_EQ(b.undelivered, 0);
  // The chip's own 16 ms latency timer, then one 5 ms poll that the system's
  // 15.625 ms tick may stretch to a whole tick, and the USB frame.
  EXPECT_LE(Quantile(b.latency_ms, 1.0), 16.0 + 15.625 + 1.0);
  // A poll every 5 ms at the most.
  EXPECT_LE(b.idle_wakes_per_s, 1000.0 / 5);
}

}  // namespace
}  // namespace zx::sim::machine
