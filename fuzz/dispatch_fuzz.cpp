// Frames from the line into the main window's message handling: a list of
// payloads is framed with correct checksums and escapes, decoded byte by byte
// into the link's receive buffer as the link does it, and every good frame is
// handed to ThreadMessage on the headless framework with the recording
// platform.
//
// Input: one byte per head-unit button binding (bit 0: enabled, bits 1-3: the
// modifier bits; each binding presses its own key, 'A' + its index), one byte
// that gives the mode selected before the frames (bit 0 set: none; else bits
// 1-7 the mode character of a version report handed over first, which selects
// nothing when it is outside the mode table),
// then the frame list. Nothing else carries over from an earlier input: what
// is held is let go of and the touch starts afresh.
//
// What must hold after every frame: the request slot holds nothing or one of
// the requests dispatch may place (beep 01, a mode 1 to 5); pointer input only
// for a touch report; keystrokes only for a button report that names an
// enabled binding, and only its key and modifiers; the version label changes
// only with a whole version report, to "<major>.<minor>"; no error reaches the
// error box.
#include <cwchar>
#include <iterator>
#include <memory>
#include <string>

#include "keys/buttons.h"
#include "fuzz/frames.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/world.h"
#include "link/messages.h"
#include "shell/main_form.h"

namespace {

using zx::fuzz::Input;
using zx::fuzz::TheWorld;
using zx::fuzz::World;
using zx::link::FrameDecoder;

constexpr std::uint8_t kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12;

bool IsRequestDispatchMayPlace(zx::link::USBThread& link) {
  for (const zx::link::Request& r : link.WaitingRequests()) {
    if (r.code == zx::CmdBeep && r.arg == 0x01) continue;
    if (r.code == zx::CmdMode && r.arg >= 1 && r.arg <= 5) continue;
    return false;
  }
  return true;
}

void CheckInput(World& w, const std::uint8_t* body) {
  using Kind = zx::FakePlatform::InputEvent::Kind;
  const auto& input = w.platform.input;
  if (body[0] == zx::MsgTouch) {
    // A touch moves the pointer and presses its buttons; it never types.
    for (const auto& e : input) ZX_FUZZ_CHECK(e.kind == Kind::kCursor || e.kind == Kind::kMouse);
    return;
  }
  bool bound = false;
  std::uint8_t key = 0;
  if (body[0] == zx::MsgButton) {
    for (const zx::ButtonRow& row : zx::kButtonTable) {
      if (row.group != body[1] || row.code != body[2]) continue;
      const zx::ButtonBinding& b = w.form.settings().bindings[row.binding];
      if (b.enabled) bound = true, key = b.key;
    }
  }
  if (!bound) {
    ZX_FUZZ_CHECK(input.empty());
    return;
  }
  for (const auto& e : input) {
    ZX_FUZZ_CHECK(e.kind == Kind::kKey || e.kind == Kind::kSleep);
    if (e.kind == Kind::kKey)
      ZX_FUZZ_CHECK(e.a == key || e.a == kVkShift || e.a == kVkControl || e.a == kVkMenu);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = TheWorld();
  Input in(data, size);
  for (int i = 0; i < zx::kBindingCount; ++i) {
    const std::uint8_t b = in.Byte();
    w.form.settings().bindings[i] = {static_cast<std::uint8_t>(b & 1), static_cast<std::uint8_t>('A' + i),
                                     static_cast<std::uint8_t>((b >> 1) & 7)};
  }
  for (fw::RadioButton* r : {&w.form.window().device.RadioButton1, &w.form.window().device.RadioButton2, &w.form.window().device.RadioButton3,
                             &w.form.window().device.RadioButton4, &w.form.window().device.RadioButton5})
    r->SetChecked(false);
  w.form.injector().ReleaseAll("next input");
  w.form.touch().HoldX = w.form.touch().HoldY = 0;
  zx::link::USBThread& link = w.form.adapter().Link();
  const std::uint8_t mode = in.Byte();
  if (!(mode & 1)) {
    link.RxBuf.fill(0);
    link.RxBuf[0] = zx::MsgVersion;
    link.RxBuf[3] = static_cast<std::uint8_t>(mode >> 1);
    w.form.dispatcher().ThreadMessage(link.RxBuf, 5);
  }
  const zx::fuzz::FrameList list = zx::fuzz::ReadFrameList(in, zx::fuzz::Payloads::kDropped);

  link.TakeRequests();
  FrameDecoder decoder(link.RxBuf.data());
  decoder.Reset();
  // Kept across frames, and the version text built in place: allocations
  // were a good part of a frame's cost.
  static std::wstring label;
  wchar_t version[16];
  for (std::uint8_t byte : list.wire) {
    const FrameDecoder::Result r = decoder.Feed(byte);
    if (r == FrameDecoder::Result::kMore) continue;
    ZX_FUZZ_CHECK(r == FrameDecoder::Result::kGood);
    const std::uint8_t* body = link.RxBuf.data();
    label = w.form.window().about.Label14.caption();
    w.platform.input.clear();

    w.form.dispatcher().ThreadMessage(link.RxBuf, decoder.length());
    // The keystroke's pause is a timer: its end comes as the system would
    // bring it, before the next frame.
    for (int i = 0; i < 16 && w.form.injector().KeystrokeTimer.enabled(); ++i) w.form.injector().KeystrokeTimer.Fire();

    if (link.RequestWaiting()) {
      ZX_FUZZ_CHECK(IsRequestDispatchMayPlace(link));
      // Only touches, buttons and version reports lead to a request.
      ZX_FUZZ_CHECK(body[0] == zx::MsgTouch || body[0] == zx::MsgButton || body[0] == zx::MsgVersion);
      link.TakeRequests();  // the link has sent them
    }
    CheckInput(w, body);
    // A version report without its three data bytes (and checksum) is none.
    const std::wstring& shown = w.form.window().about.Label14.caption();
    if (body[0] == zx::MsgVersion && decoder.length() >= 5) {
      std::swprintf(version, std::size(version), L"%u.%u", unsigned{body[1]}, unsigned{body[2]});
      ZX_FUZZ_CHECK(shown == version);
    } else {
      ZX_FUZZ_CHECK(shown == label);
    }
    ZX_FUZZ_CHECK(w.backend.errors().empty());
  }
  return 0;
}
