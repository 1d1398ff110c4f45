#include "link/request_queue.h"

#include "link/messages.h"

namespace zx::link {

namespace {

// Lower gives way first.
int Rank(const Request& r) {
  if (r.code == CmdStatus) return 0;
  if (r.code == CmdMode) return 2;
  return 1;
}

}  // namespace

RequestQueue::Placed RequestQueue::Place(Request request) {
  Placed placed;
  if (request.code == CmdStatus) {
    for (std::size_t i = 0; i < size_; ++i) {
      if (items_[i] == request) {
        placed.queued = false;
        return placed;
      }
    }
  }
  if (size_ == kLimit) {
    std::size_t victim = 0;
    for (std::size_t i = 1; i < size_; ++i)
      if (Rank(items_[i]) < Rank(items_[victim])) victim = i;
    placed.gave_way = items_[victim];
    Remove(victim);
  }
  items_[size_++] = request;
  return placed;
}

std::optional<Request> RequestQueue::Take() {
  if (size_ == 0) return std::nullopt;
  const Request first = items_[0];
  Remove(0);
  return first;
}

void RequestQueue::PutBack(Request request) {
  if (size_ == kLimit) --size_;  // the newest gives way to the older request
  for (std::size_t i = size_; i > 0; --i) items_[i] = items_[i - 1];
  items_[0] = request;
  ++size_;
}

void RequestQueue::KeepLatestOfEachKind() {
  // From the newest back: the first beep and the first mode request seen are
  // the latest of their kind.
  bool beep = false, mode = false;
  for (std::size_t i = size_; i > 0; --i) {
    const Request& r = items_[i - 1];
    bool& seen = r.code == CmdMode ? mode : beep;
    if (r.code == CmdStatus || seen) {
      Remove(i - 1);
    } else {
      seen = true;
    }
  }
}

std::vector<Request> RequestQueue::Waiting() const {
  return std::vector<Request>(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(size_));
}

std::vector<Request> RequestQueue::TakeAll() {
  std::vector<Request> all = Waiting();
  size_ = 0;
  return all;
}

void RequestQueue::Remove(std::size_t at) {
  for (std::size_t i = at + 1; i < size_; ++i) items_[i - 1] = items_[i];
  --size_;
}

}  // namespace zx::link
