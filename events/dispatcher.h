// ThreadMessage: what the adapter reports, frame by frame, handed to the part
// of the program that acts on it.
//
// Runs on the main thread on a copy of the frame that the link queued for it
// (docs/threads.md), so the body cannot change underneath; the link reads on
// meanwhile. The body is read at fixed positions: the link zeroes its buffer
// before every frame, so positions a short frame did not fill read as 0. Touch
// and version reports, whose data a short frame would take from its checksum,
// are acted on only when whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "framework/forms.h"

namespace zx {

class Dispatcher {
 public:
  // What the reports go to; the main window wires them.
  struct Targets {
    std::function<void(std::uint8_t raw_x, std::uint8_t raw_y)> touch;
    std::function<void(std::uint8_t group, std::uint8_t code)> button;
    // The client's copy of a report.
    std::function<void(std::span<const std::uint8_t> body)> forward;
    // The adapter's version report: major, minor and its mode character.
    std::function<void(std::uint8_t major, std::uint8_t minor, std::uint8_t mode)> version;
  };

  Dispatcher(fw::Application& app, Targets targets) : app_(app), targets_(std::move(targets)) {}

  // One frame body (type first) in the whole receive buffer, of which the
  // frame filled `length` bytes, its checksum included.
  // The messages already waiting in the main thread's queue go first.
  void ThreadMessage(std::span<const std::uint8_t> body, std::size_t length);
  void ThreadMessage(std::span<const std::uint8_t> body) { ThreadMessage(body, body.size()); }
  // The frame alone, for a caller that has just dispatched what was waiting
  // (the link's frame pump, which takes the frame only after that).
  void Act(std::span<const std::uint8_t> body, std::size_t length);

 private:
  fw::Application& app_;
  Targets targets_;
};

}  // namespace zx
