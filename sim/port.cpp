// Shared by the simulator and the driver double, so both read the port the same way.
#include <cstdlib>
#include <string>

#include "sim/simulator.h"

namespace zx::sim {

std::uint16_t PortFromEnvironment() {
  const char* text = std::getenv("ZX_SIM_PORT");
  if (text == nullptr || *text == '\0') return kDefaultPort;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  // A damaged value falls back to the default rather than to some random port.
  if (*end != '\0' || v == 0 || v > 65535) return kDefaultPort;
  return static_cast<std::uint16_t>(v);
}

}  // namespace zx::sim
