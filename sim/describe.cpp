#include <cstdio>
#include <string>

#include "link/messages.h"
#include "sim/simulator.h"

namespace zx::sim {
namespace {

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char b[4];
  for (std::uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%s%02X", out.empty() ? "" : " ", v);
    out += b;
  }
  return out;
}

// Name of a request the program sends; empty for anything it has no name for.
const char* RequestName(const std::vector<std::uint8_t>& p) {
  if (p.size() != 2) return "";
  if (p[0] == CmdBeep) return "CmdBeep";
  if (p[0] == CmdStatus && p[1] == 0x01) return "CmdStatus";
  if (p[0] == CmdMode && p[1] >= 1 && p[1] <= 5) return "CmdMode";
  return "";
}

std::string DescribeWrite(const Event& e) {
  std::string head;
  if (e.text == "no frame") {
    head = "write without a frame";
  } else if (!e.checksum_ok) {
    head = "bad checksum " + Hex(e.payload);
  } else {
    const std::string name = RequestName(e.payload);
    head = name.empty() ? Hex(e.payload) : name + " " + Hex(e.payload);
    if (e.payload.empty()) head = "empty frame";
  }
  return head + "  [" + Hex(e.bytes) + "]";
}

// "answer to CmdStatus: version 1.5 C": what the simulator told the program.
std::string DescribeAnswer(const Event& e) {
  if (e.payload.size() != 4) return "answer " + Hex(e.payload);
  const char mode = static_cast<char>(e.payload[3]);
  return "answer to " + e.text + ": version " + std::to_string(e.payload[1]) + "." +
         std::to_string(e.payload[2]) + " " + std::string(1, mode) + "  [" + Hex(e.bytes) + "]";
}

}  // namespace

std::string Describe(const Event& event) {
  switch (event.kind) {
    case Event::Kind::kConnected: return "connected";
    case Event::Kind::kDisconnected: return "disconnected";
    case Event::Kind::kOpen: return "opened \"" + event.text + "\"";
    case Event::Kind::kOpenFailed: return "open refused \"" + event.text + "\"";
    case Event::Kind::kConfig: return event.text;
    case Event::Kind::kWrite: return DescribeWrite(event);
    case Event::Kind::kClose: return "closed";
    case Event::Kind::kAnswer: return DescribeAnswer(event);
  }
  return "?";
}

}  // namespace zx::sim
