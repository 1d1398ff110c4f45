// Reading what the simulator saw: writes, configuration calls, the open sequence.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/e2e/harness.h"

namespace zx::e2e {

std::string Hex(const Bytes& bytes) {
  std::string s;
  char b[4];
  for (auto v : bytes) {
    std::snprintf(b, sizeof b, "%02X", v);
    if (!s.empty()) s += ' ';
    s += b;
  }
  return s;
}

bool IsWrite(const sim::Event& e, const Bytes& bytes) {
  return e.kind == sim::Event::Kind::kWrite && e.bytes == bytes;
}

bool IsConfig(const sim::Event& e, const std::string& text) {
  return e.kind == sim::Event::Kind::kConfig && e.text == text;
}

const Bytes& StatusWrite() {
  static const Bytes b = {0x0F, 0x0F, 0xF5, 0x01, 0x0A, 0x04, 0x00};
  return b;
}

bool PlainDriver() {
  const char* v = std::getenv("ZX_E2E_DRIVER");
  return v != nullptr && std::strcmp(v, "plain") == 0;
}

const std::vector<std::string>& ConfigSequence() {
  static const std::vector<std::string> line = {
      "FT_SetBaudRate 19200", "FT_SetDataCharacteristics 8 0 0",
      "FT_SetFlowControl 0 0x11 0x13", "FT_ResetDevice", "FT_SetTimeouts 100 100"};
  static const std::vector<std::string> full = [] {
    auto s = line;
    s.insert(s.end(), {"FT_SetChars 0x04 1 0x00 0", "FT_SetLatencyTimer 2", "FT_SetEventNotification 1"});
    return s;
  }();
  return PlainDriver() ? line : full;
}

std::string ExpectOpenAndConfigure(sim::Simulator& sim, Ms timeout) {
  const auto deadline = Clock::now() + timeout;
  auto left = [&] { return std::chrono::duration_cast<Ms>(deadline - Clock::now()); };
  auto open = sim.WaitFor(
      [](const sim::Event& e) { return e.kind == sim::Event::Kind::kOpen; }, left());
  if (!open) return "no open of the adapter";
  if (open->text != "Zarvex adapter") return "opened by the description \"" + open->text + "\"";
  std::string seen;
  for (const auto& want : ConfigSequence()) {
    auto e = sim.WaitFor([](const sim::Event&) { return true; }, left());
    if (!e) return "after the open only:" + seen;
    seen += " [" + sim::Describe(*e) + "]";
    if (!IsConfig(*e, want)) return "expected " + want + ", saw:" + seen;
  }
  return {};
}

}  // namespace zx::e2e
