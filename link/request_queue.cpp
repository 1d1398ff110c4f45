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
