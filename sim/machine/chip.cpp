#include "sim/machine/chip.h"

namespace zx::sim::machine {

void Chip::Receive(std::uint8_t byte) {
  if (settings.event_enabled && byte == settings.event_char && !buffer_.empty()) flush_ = true;
  buffer_.push_back(byte);
  if (buffer_.size() == kPacketData) {
    full_.push_back(std::move(buffer_));
    buffer_.clear();
    flush_ = false;
  }
}

std::optional<Packet> Chip::Poll(Ns at) {
  Packet p{at, {}};
  if (!full_.empty()) {
    p.bytes = std::move(full_.front());
    full_.pop_front();
  } else if (flush_ || at - last_packet_ >= settings.latency_ms * kMs) {
    p.bytes = std::move(buffer_);
    buffer_.clear();
    flush_ = false;
  } else {
    return std::nullopt;
  }
  last_packet_ = at;
  return p;
}

void Chip::Purge() {
  full_.clear();
  buffer_.clear();
  flush_ = false;
}

}  // namespace zx::sim::machine
