// The client program's side: announcements from any window and data blocks
// of any size and bytes from any sender, handed to the main window on the
// headless framework with the recording platform, with adapter reports to
// forward in between.
//
// Input: a list of events, each an operation byte and its arguments:
//   0  announce: the window handle, 8 bytes
//   1  data block from the registered client (as it is now), or, when the
//      next byte's low bit is set, from a handle that differs from it only
//      above the low 32 bits or, bit 1, from any handle (8 bytes); then a
//      length byte and that many bytes, in a heap block of exactly that size
//   2  an adapter report body (length byte, bytes) handed to ThreadMessage
//
// What must hold: a block from any window but the registered client changes
// nothing (request slot, link permission, last request, error box); a block
// from it does only what its command says: a beep request with the value of
// its hexadecimal digits or the integer error box, the link released or
// taken, or nothing; every text sent goes to the registered client's window,
// is 2 x N upper-case hexadecimal characters with N in its first two; every
// answer goes to the announcing window (window handles carry 32 significant
// bits), and an announcement whose handle is 0 there is refused.
#include <cstring>
#include <memory>
#include <string>

#include "bridge/client_text.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/world.h"
#include "link/messages.h"
#include "shell/main_form.h"

namespace {

using zx::fuzz::Input;
using zx::fuzz::TheWorld;
using zx::fuzz::World;

std::uint64_t Handle(Input& in) {
  std::uint64_t h = 0;
  for (std::uint8_t b : in.Bytes(8)) h = h << 8 | b;
  return h;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsUpperHex(const std::string& text) {
  for (char c : text)
    if (HexValue(c) < 0 || (c >= 'a' && c <= 'f')) return false;
  return true;
}

struct Snapshot {
  std::vector<zx::link::Request> waiting;
  std::uint8_t enabled;
  std::string request;
  std::size_t errors;
  static Snapshot Of(World& w) {
    auto& l = w.form.adapter().Link();
    return {l.WaitingRequests(), l.LinkEnabled.load(), w.form.bridge().client().ClientRequest, w.backend.errors().size()};
  }
  bool operator==(const Snapshot&) const = default;
};

void Block(World& w, Input& in) {
  const std::uint8_t how = in.Byte();
  const auto& state = w.form.bridge().client();
  std::uint64_t sender = state.ClientWnd;
  if (how & 2) sender = Handle(in);
  else if (how & 1) sender |= static_cast<std::uint64_t>(1 + in.Byte()) << 32;
  const auto bytes = in.Bytes(in.Byte());
  std::unique_ptr<std::uint8_t[]> block(bytes.empty() ? nullptr : new std::uint8_t[bytes.size()]);
  if (!bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());

  const Snapshot before = Snapshot::Of(w);
  const bool from_client =
      state.ClientConnected == 1 && static_cast<std::uint32_t>(sender) == state.ClientWnd;
  fw::CopyData data{sender, 0, block.get(), bytes.size()};
  // As the window's message handling does: an error goes to the error box.
  w.app.Guard([&] { w.form.ReceiveCopyData(data); });
  const Snapshot after = Snapshot::Of(w);
  if (!from_client) {
    ZX_FUZZ_CHECK(after == before);
    return;
  }
  const std::string text = zx::bridge::BlockText(block.get(), bytes.size());
  ZX_FUZZ_CHECK(text.size() <= bytes.size() && text.find('\0') == std::string::npos);
  ZX_FUZZ_CHECK(after.request == text);
  const std::string command = text.size() >= 4 ? text.substr(2, 2) : "";
  const std::string argument = text.size() > 4 ? text.substr(4, 2) : "";
  if (command == "F0") {
    int value = 0;
    bool number = !argument.empty();
    for (char c : argument) number = number && HexValue(c) >= 0, value = value * 16 + HexValue(c);
    if (number) {
      ZX_FUZZ_CHECK(!after.waiting.empty() && after.waiting.back().code == zx::CmdBeep &&
                    after.waiting.back().arg == value);
      ZX_FUZZ_CHECK(after.errors == before.errors);
    } else {
      ZX_FUZZ_CHECK(after.errors == before.errors + 1);
      ZX_FUZZ_CHECK(after.waiting == before.waiting);
    }
    ZX_FUZZ_CHECK(after.enabled == before.enabled);
  } else if (command == "B0") {
    const std::uint8_t want = argument == "00" ? 0 : argument == "01" ? 1 : before.enabled;
    ZX_FUZZ_CHECK(after.enabled == want);
    ZX_FUZZ_CHECK(after.waiting == before.waiting && after.errors == before.errors);
  } else {
    // "B1" asks the status only while the adapter is open, which it never is here.
    ZX_FUZZ_CHECK(after.waiting == before.waiting && after.enabled == before.enabled);
    ZX_FUZZ_CHECK(after.errors == before.errors);
  }
}

void Report(World& w, Input& in) {
  auto& rx = w.form.adapter().Link().RxBuf;
  rx.fill(0);
  const auto body = in.Bytes(std::min<std::size_t>(in.Byte(), rx.size()));
  std::copy(body.begin(), body.end(), rx.begin());
  w.form.dispatcher().ThreadMessage(w.form.adapter().Link().RxBuf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = TheWorld();
  Input in(data, size);
  // One world serves every input: what it records is cleared each time, or a
  // long run would grow without bound.
  w.platform.copies.clear();
  w.platform.posted.clear();
  w.platform.input.clear();
  w.backend.ClearErrors();
  w.form.adapter().Link().TakeRequests();
  w.form.adapter().Link().LinkEnabled = 1;
  while (!in.empty()) {
    switch (in.Byte() % 3) {
      case 0: {
        const std::uint64_t client = Handle(in);
        const std::size_t posts = w.platform.posted.size();
        const auto before = w.form.bridge().client();
        w.form.Message({w.form.bridge().client_messages().WM_AVC_Request, client, 0});
        // Window handles carry 32 significant bits; one whose bits are 0
        // names no window and is refused, the registered client kept.
        if (static_cast<std::uint32_t>(client) == 0) {
          ZX_FUZZ_CHECK(w.platform.posted.size() == posts);
          ZX_FUZZ_CHECK(w.form.bridge().client().ClientWnd == before.ClientWnd);
          ZX_FUZZ_CHECK(w.form.bridge().client().ClientConnected == before.ClientConnected);
          break;
        }
        ZX_FUZZ_CHECK(w.platform.posted.size() == posts + 1);
        ZX_FUZZ_CHECK(static_cast<std::uint32_t>(w.platform.posted.back().window) == static_cast<std::uint32_t>(client));
        ZX_FUZZ_CHECK(w.form.bridge().client().ClientConnected == 1);
        break;
      }
      case 1: Block(w, in); break;
      default: Report(w, in); break;
    }
    // Every text the program sent went to the registered client and is well formed.
    for (const auto& sent : w.platform.copies) {
      ZX_FUZZ_CHECK(static_cast<std::uint32_t>(sent.window) == w.form.bridge().client().ClientWnd);
      ZX_FUZZ_CHECK(sent.data.size() >= 4 && sent.data.size() % 2 == 0 && IsUpperHex(sent.data));
      ZX_FUZZ_CHECK(std::stoi(sent.data.substr(0, 2), nullptr, 16) * 2 == static_cast<int>(sent.data.size()));
    }
    w.platform.copies.clear();
  }
  return 0;
}
