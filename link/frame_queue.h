// The frames the link has read and the main thread has yet to act on: the
// link thread puts each good frame here and reads on at once; the main thread
// takes them out one by one, in arrival order.
//
// Contract:
// - Frames leave in the order they arrived, each once, whole (the body as the
//   receive buffer held it, zeros after it, and its length).
// - At most kLimit wait. A frame that arrives at a full queue gets in when one
//   waiting frame may give way to it, in this order of preference:
//     1. the oldest frame that nothing acts on (a type outside the dispatch
//        table, or a touch report too short to hold its coordinates);
//     2. the oldest touch position that a newer position of the same finger
//        follows directly in the queue: the pointer goes there anyway.
//   Button, version and forwarded-only reports, a touch's release, and the
//   last known position before a release never give way. When none may, the
//   arriving frame is the one dropped, and Push says so. The queue holds a
//   few seconds of the line at full rate, so that happens only to a main
//   thread stopped for that long.
// - The link's opens and closes wait here too, in their place among the
//   frames: a close is acted on after the frames read before it, so that what
//   it lets go of is not pressed again by a frame from before it. A notice
//   always gets in, never gives way and outlives Clear.
// - No lock: the owner guards it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "link/codec.h"

namespace zx::link {

// What an entry of the queue is: a frame, or the link's notice that the
// adapter was opened or closed.
enum class Notice : std::uint8_t { kNone, kOpened, kClosed };

struct Frame {
  std::array<std::uint8_t, kRxBufSize> body{};
  std::size_t length = 0;  // bytes the frame filled, its checksum included
  Notice notice = Notice::kNone;
};

class FrameQueue {
 public:
  // About 2.8 s of back-to-back 7-byte frames at 19200 baud.
  static constexpr std::size_t kLimit = 768;

  enum class Pushed { kQueued, kGaveWay, kDropped };
  // `body` is the whole receive buffer (kRxBufSize bytes).
  Pushed Push(std::span<const std::uint8_t> body, std::size_t length);
  void PushNotice(Notice notice);
  std::optional<Frame> Take();
  // Drops the frames; the notices stay.
  void Clear();
  bool empty() const { return frames_.empty(); }
  std::size_t size() const { return frames_.size(); }

 private:
  std::deque<Frame> frames_;
};

}  // namespace zx::link
