#include "core/program.h"
#include "framework/text.h"
#include "link/messages.h"
#include "settings/convert.h"

namespace zx {

void Adapter::Beep(const std::string& text) {
  // Converted before anything is queued: a client's malformed text raises
  // ConvertError to the caller and leaves the waiting requests as they were.
  const std::int32_t value = StrToInt(fw::Widen(text));
  PlaceRequest(CmdBeep, static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace zx
