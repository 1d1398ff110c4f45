// A model of the real machine, for figures that Wine cannot show: the real
// link thread runs against a modelled USB chip, driver and Windows on a
// virtual clock, with no real sleeping and the same result on every run.
//
// The adapter's UART runs at 19200 baud, 10 bits a byte; the chip follows its
// flush rules (chip.h); the host takes one packet per 1 ms USB frame; the
// driver queues the data and sets the link's event when asked to; a timed wait
// of the link ends on the system's tick (rounded up) unless the machine has a
// high-resolution timer. Frames of 7 bytes arrive at random moments; each is
// timed from its last bit on the wire to its delivery to the main thread. Then
// the line stays silent and the link's wake-ups are counted.
#pragma once

#include <cstdint>
#include <vector>

namespace zx::sim::machine {

struct MachineConfig {
  double tick_ms = 15.625;      // the system's timer tick (Windows' default)
  bool chip_calls = true;       // the driver offers FT_SetChars, FT_SetLatencyTimer and
                                // FT_SetEventNotification
  bool high_res_timer = true;   // a short timed wait keeps its time
  int frames = 1000;
  int idle_seconds = 30;
  std::uint32_t seed = 1;
};

struct MachineResult {
  double wire_ms = 0;                // one frame's time on the wire
  std::vector<double> latency_ms;    // per frame: last bit on the wire -> delivered
  int undelivered = 0;               // frames not delivered, or delivered wrong
  double idle_wakes_per_s = 0;       // returns from the link's waits while silent
};

MachineResult RunMachine(const MachineConfig& config);

// The value below which `q` (0..1) of the sorted samples lie.
double Quantile(std::vector<double> samples, double q);

}  // namespace zx::sim::machine
