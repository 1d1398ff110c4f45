// The requests that wait for the link to write them to the adapter: a short
// ordered queue between the main thread's writers and the link's sends.
//
// Contract:
// - Requests leave in the order placed, each once.
// - A status request placed while the same status request still waits is not
//   queued again: one answer serves both askers.
// - At most kLimit wait. A request placed into a full queue always gets in;
//   one waiting request gives way to it, in this order of preference:
//     1. the oldest status request: the next poll asks again;
//     2. the oldest request that is neither status nor mode (a beep): it
//        acknowledges something that happened long ago, and is worth nothing
//        that late;
//     3. the oldest mode request: with the queue full of them, a later mode
//        request waits behind it and overrides it on the adapter anyway.
//   So the user's latest mode choice is never the one that gives way.
// - Across a close of the adapter only the latest request of each kind is
//   kept (KeepLatestOfEachKind): the latest beep and the latest mode request,
//   in the order they were placed; a status request asks a closed adapter
//   nothing. So a replug brings at most one beep and one mode request, never
//   the burst of what was asked meanwhile.
// - No allocation, no lock: the owner (USBThread) guards it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zx::link {

// One request to the adapter: its code and its argument.
struct Request {
  std::uint8_t code = 0;
  std::uint8_t arg = 0;
  bool operator==(const Request&) const = default;
};

class RequestQueue {
 public:
  static constexpr std::size_t kLimit = 16;

  struct Placed {
    bool queued = true;                   // false: the same status request already waits
    std::optional<Request> gave_way;      // what was dropped to make room
  };

  Placed Place(Request request);
  // The oldest waiting request, taken out; nullopt when none waits.
  std::optional<Request> Take();
  // Puts a request that could not be written back in front of the others.
  void PutBack(Request request);
  // What a closed adapter keeps: see the contract.
  void KeepLatestOfEachKind();
  // Everything waiting, oldest first; TakeAll empties the queue.
  std::vector<Request> Waiting() const;
  std::vector<Request> TakeAll();
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

 private:
  void Remove(std::size_t at);

  std::array<Request, kLimit> items_{};  // items_[0] is the oldest
  std::size_t size_ = 0;
};

}  // namespace zx::link
