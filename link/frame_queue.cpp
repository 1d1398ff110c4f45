/*
 * Holds a bounded queue of received frames with open and close notices kept in their order of
 * arrival. Push adds a frame and, when the queue is full, picks a waiting entry to erase or
 * refuses the new one. PushNotice skips that limit, while Take removes from the front.
 */
#include "link/frame_queue.h"

#include <algorithm>

#include "link/messages.h"

namespace zx::link {

namespace {

// A touch report: type, raw x, raw y, checksum.
constexpr std::size_t kTouchLength = 4;
constexpr std::uint8_t kDispatched[] = {MsgTouch, MsgButton, 0xA3, 0xA4, 0xA8, 0xA9, 0xAA, MsgVersion};

bool ActedOn(const Frame& f) {
  if (f.notice != Notice::kNone) return true;
  const std::uint8_t type = f.body[0];
  if (type == MsgTouch) return f.length >= kTouchLength;
  return std::find(std::begin(kDispatched), std::end(kDispatched), type) != std::end(kDispatched);
}

// Raw coordinates 0, 0 mark a release, so such a report is no position and keeps its place between
// two touches.
bool Position(const Frame& f) {
  return f.notice == Notice::kNone && f.body[0] == MsgTouch && f.length >= kTouchLength && (f.body[1] != 0 || f.body[2] != 0);
}

}  // namespace

FrameQueue::Pushed FrameQueue::Push(std::span<const std::uint8_t> body, std::size_t length) {
  Frame frame;
  std::copy_n(body.begin(), std::min(body.size(), frame.body.size()), frame.body.begin());
  frame.length = std::min(length, frame.body.size());
  Pushed pushed = Pushed::kQueued;
  // Notices are added without a limit check, so the size can already be past kLimit.
  if (frames_.size() >= kLimit) {
    auto victim = std::find_if(frames_.begin(), frames_.end(), [](const Frame& f) { return !ActedOn(f); });
    if (victim == frames_.end()) {
      // A position directly followed by another: released fingers separate
      // touches, so the two belong to one finger.
      victim = std::adjacent_find(frames_.begin(), frames_.end(),
                                  [](const Frame& a, const Frame& b) { return Position(a) && Position(b); });
    }
    // The pair search sees only waiting entries. A position at the back that the arriving one
    // directly follows must be checked here.
    if (victim == frames_.end() && Position(frame) && Position(frames_.back())) victim = frames_.end() - 1;
    if (victim == frames_.end()) return Pushed::kDropped;
    frames_.erase(victim);
    pushed = Pushed::kGaveWay;
  }
  frames_.push_back(frame);
  return pushed;
}

void FrameQueue::PushNotice(Notice notice) {
  Frame entry;
  entry.notice = notice;
  frames_.push_back(entry);
}

void FrameQueue::Clear() {
  std::erase_if(frames_, [](const Frame& f) { return f.notice == Notice::kNone; });
}

std::optional<Frame> FrameQueue::Take() {
  if (frames_.empty()) return std::nullopt;
  Frame front = frames_.front();
  frames_.pop_front();
  return front;
}

}  // namespace zx::link
