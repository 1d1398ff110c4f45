#include <array>

#include "events/dispatcher.h"
#include "link/messages.h"

namespace zx {

namespace {
// Reports that are only passed on to the client, in the order they are tested.
constexpr std::array<std::uint8_t, 5> kForwardedOnly{0xA3, 0xA4, 0xA8, 0xA9, 0xAA};
// A touch report: type, raw x, raw y, checksum.
constexpr std::size_t kTouchLength = 4;
// A version report: type, major, minor, mode character, checksum.
constexpr std::size_t kVersionLength = 5;
}  // namespace

void Dispatcher::ThreadMessage(std::span<const std::uint8_t> body, std::size_t length) {
  // Messages already waiting go first so that they are in force for this
  // frame: a timer tick, a client's request, the link's notice, or a click
  // that an earlier touch injected on our own window (which may open the
  // calibration screen and so turn this frame's touch into a calibration point).
  app_.ProcessMessages();
  Act(body, length);
}

void Dispatcher::Act(std::span<const std::uint8_t> body, std::size_t length) {
  if (body.size() < 4) return;
  const std::uint8_t type = body[0];

  // One test per known type, in a fixed order, each on its own; no handler
  // changes the body, so at most one acts. Other types are ignored silently.
  // A touch report without both coordinates is no touch: read at fixed
  // positions its checksum would pass for a coordinate, and the zeros after
  // it for a release.
  if (type == MsgTouch && length >= kTouchLength) targets_.touch(body[1], body[2]);
  if (type == MsgButton) {
    // A registered client is told of every button report, bound or not,
    // before any keystroke.
    targets_.forward(body);
    targets_.button(body[1], body[2]);
  }
  // These types exist only to be forwarded to a registered client.
  for (std::uint8_t forwarded : kForwardedOnly) {
    if (type == forwarded) targets_.forward(body);
  }
  // Nor is one without its three data bytes a version report: its checksum
  // and the zeros after it would show as the version and the mode.
  if (type == MsgVersion && length >= kVersionLength) {
    targets_.version(body[1], body[2], body[3]);
    // The client's copy of the version (without the mode) goes last.
    targets_.forward(body);
  }
}

}  // namespace zx
