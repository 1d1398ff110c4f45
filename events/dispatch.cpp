// TForm1::ThreadMessage: what the adapter reports, frame by frame.
//
// Runs on the main thread while the link thread waits in its hand-over, so the
// body in Link().RxBuf cannot change underneath and calls never overlap. The
// body is read at fixed positions without a length check: the buffer is zeroed
// before every frame, so positions a short frame did not fill read as 0.
#include <array>
#include <string>

#include "events/buttons.h"
#include "link/messages.h"
#include "shell/main_form.h"

namespace zx {

namespace {

// Which radio button the adapter's mode character selects. Mode 1 is reported
// as an upper-case 'C'; the lower-case 'a' is not a mode.
struct ModeRow {
  std::uint8_t character;
  fw::RadioButton DeviceTab::*button;
};
constexpr std::array<ModeRow, 5> kModeTable{{
    {0x43, &DeviceTab::RadioButton1},
    {0x62, &DeviceTab::RadioButton2},
    {0x63, &DeviceTab::RadioButton3},
    {0x64, &DeviceTab::RadioButton4},
    {0x65, &DeviceTab::RadioButton5},
}};

// Reports that are only passed on to the client, in the order they are tested.
constexpr std::array<std::uint8_t, 5> kForwardedOnly{0xA3, 0xA4, 0xA8, 0xA9, 0xAA};

void PressButton(TForm1& form, std::uint8_t group, std::uint8_t code) {
  // A registered client is told of every button report, bound or not, before
  // any keystroke.
  form.ForwardToClient();

  // Every row is its own test; none is skipped because an earlier one matched.
  for (const ButtonRow& row : kButtonTable) {
    if (row.group != group || row.code != code) continue;
    const ButtonBinding& binding = form.settings().bindings[row.binding];
    if (!binding.enabled) continue;
    form.PressBinding(binding.mods, binding.key);
    // Only after the keystroke: the beep confirms what was pressed.
    if (row.beep_after) form.Beep("$01");
  }
}

void ReportVersion(TForm1& form, std::uint8_t major, std::uint8_t minor, std::uint8_t mode) {
  form.about.Label14.SetCaption(std::to_wstring(major) + L"." + std::to_wstring(minor));
  // Selecting runs the button's click handler, which echoes the mode back to
  // the adapter, only when the selection changes; a repeated report is quiet.
  // A report that differs from a mode the user has just clicked wins: the
  // adapter had not yet taken the click.
  for (const ModeRow& row : kModeTable) {
    if (row.character == mode) (form.device.*row.button).SetChecked(true);
  }
  form.AVC_LAN.SetImageIndex(kTrayGreen);
  // The client's copy of the version (without the mode) goes last.
  form.ForwardToClient();
}

}  // namespace

void TForm1::ThreadMessage() {
  // Messages already waiting go first so that they are in force for this
  // frame: a timer tick, a client's request, or a click that an earlier touch
  // injected on our own window (which may open the calibration screen and so
  // turn this frame's touch into a calibration point).
  app().ProcessMessages();

  const auto& body = Link().RxBuf;
  const std::uint8_t type = body[0];

  // One test per known type, in a fixed order, each on its own; no handler
  // changes the body, so at most one acts. Other types are ignored silently.
  if (type == MsgTouch) HandleTouch(body[1], body[2]);
  if (type == MsgButton) PressButton(*this, body[1], body[2]);
  // These types exist only to be forwarded to a registered client.
  for (std::uint8_t forwarded : kForwardedOnly) {
    if (type == forwarded) ForwardToClient();
  }
  if (type == MsgVersion) ReportVersion(*this, body[1], body[2], body[3]);
}

}  // namespace zx
