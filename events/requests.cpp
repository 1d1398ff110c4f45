// TForm1's requests to the adapter that the event side places: the beep and
// the changer-emulation mode. All go through the link's one-request slot, last
// writer wins, whether or not the adapter is open; a request waits there until
// the link next sends.
#include "framework/text.h"
#include "link/messages.h"
#include "settings/convert.h"
#include "shell/main_form.h"

namespace zx {

void TForm1::Beep(const std::string& text) {
  // Converted before the slot is touched: a client's malformed text raises
  // ConvertError to the caller and leaves a waiting request exactly as it was.
  const std::int32_t value = StrToInt(fw::Widen(text));
  PlaceRequest(CmdBeep, static_cast<std::uint8_t>(value & 0xFF));
}

// Each runs only when its button becomes selected (a user's click or the
// adapter's mode report), never for a click on the selected one.
void TForm1::RadioButton1Click() { PlaceRequest(CmdMode, 1); }
void TForm1::RadioButton2Click() { PlaceRequest(CmdMode, 2); }
void TForm1::RadioButton3Click() { PlaceRequest(CmdMode, 3); }
void TForm1::RadioButton4Click() { PlaceRequest(CmdMode, 4); }
void TForm1::RadioButton5Click() { PlaceRequest(CmdMode, 5); }

}  // namespace zx
