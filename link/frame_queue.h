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

struct Frame {
  std::array<std::uint8_t, kRxBufSize> body{};
  std::size_t length = 0;  // bytes the frame filled, its checksum included
};

class FrameQueue {
 public:
  // About 2.8 s of back-to-back 7-byte frames at 19200 baud.
  static constexpr std::size_t kLimit = 768;

  enum class Pushed { kQueued, kGaveWay, kDropped };
  // `body` is the whole receive buffer (kRxBufSize bytes).
  Pushed Push(std::span<const std::uint8_t> body, std::size_t length);
  std::optional<Frame> Take();
  void Clear() { frames_.clear(); }
  bool empty() const { return frames_.empty(); }
  std::size_t size() const { return frames_.size(); }

 private:
  std::deque<Frame> frames_;
};

}  // namespace zx::link
