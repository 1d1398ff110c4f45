// Figures of the model of the real machine (sim/machine): how long a frame
// takes from its last bit on the wire to the main thread, and how often the
// idle link wakes, for the link as it was (a driver without the chip calls,
// waits rounded to the tick) and as it is, at Windows' default 15.625 ms tick
// and at 1 ms and 0.5 ms. Virtual time: the figures are the same on every run.
#include <cstdio>

#include "sim/machine/machine.h"

int main() {
  using zx::sim::machine::MachineConfig;
  using zx::sim::machine::Quantile;
  struct Row {
    const char* name;
    bool chip_calls;
    bool high_res_timer;
  };
  const Row rows[] = {
      {"before: 5 ms sleeps, chip defaults", false, false},
      {"now, older driver: 5 ms high-resolution waits", false, true},
      {"now: end-mark flush, 2 ms timer, driver event", true, true},
  };
  std::printf("model of the real machine, 1000 frames of 7 bytes (3.65 ms on the wire), 30 idle s\n");
  std::printf("%-48s %8s %12s %12s %12s %10s\n", "link", "tick ms", "median ms", "p99 ms", "max ms", "wakes/s");
  for (const Row& row : rows) {
    for (double tick : {15.625, 1.0, 0.5}) {
      MachineConfig c;
      c.tick_ms = tick;
      c.chip_calls = row.chip_calls;
      c.high_res_timer = row.high_res_timer;
      const auto r = zx::sim::machine::RunMachine(c);
      std::printf("%-48s %8.3f %12.2f %12.2f %12.2f %10.1f%s\n", row.name, tick,
                  Quantile(r.latency_ms, 0.5), Quantile(r.latency_ms, 0.99), Quantile(r.latency_ms, 1.0),
                  r.idle_wakes_per_s, r.undelivered ? "  (frames lost!)" : "");
    }
  }
  std::printf("(latency from a frame's last bit; add the wire time for the whole frame)\n");
  return 0;
}
