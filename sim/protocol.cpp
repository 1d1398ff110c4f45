#include "sim/protocol.h"


namespace zx::sim::wire {
namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint64_t GetLe(const std::uint8_t* p, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

std::vector<std::uint8_t> Pack(Type type, std::span<const std::uint8_t> body) {
  std::vector<std::uint8_t> out;
  out.reserve(kHeaderSize + body.size());
  PutU32(out, static_cast<std::uint32_t>(body.size()));
  out.push_back(static_cast<std::uint8_t>(type));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<std::uint8_t> Pack(Type type, std::string_view text) {
  return Pack(type, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::vector<std::uint8_t> PackState(bool attached, bool other) {
  const std::uint8_t body[2] = {std::uint8_t(attached ? 1 : 0), std::uint8_t(other ? 1 : 0)};
  return Pack(Type::kState, body);
}

std::vector<std::uint8_t> PackWrite(std::uint64_t last_rx_us, std::uint64_t write_us,
                                    std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> body;
  body.reserve(16 + bytes.size());
  PutU64(body, last_rx_us);
  PutU64(body, write_us);
  body.insert(body.end(), bytes.begin(), bytes.end());
  return Pack(Type::kWrite, body);
}

std::optional<WriteReport> ParseWrite(std::span<const std::uint8_t> body) {
  if (body.size() < 16) return std::nullopt;
  WriteReport r;
  r.last_rx_us = GetLe(body.data(), 8);
  r.write_us = GetLe(body.data() + 8, 8);
  r.bytes.assign(body.begin() + 16, body.end());
  return r;
}

void Reader::Feed(const std::uint8_t* data, std::size_t n) {
  if (broken_) return;
  // Drop what was consumed before growing, so a long session does not keep
  // every byte it ever received.
  if (pos_ > 0 && pos_ == buf_.size()) {
    buf_.clear();
    pos_ = 0;
  } else if (pos_ > 65536) {
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ = 0;
  }
  buf_.insert(buf_.end(), data, data + n);
}

std::optional<Message> Reader::Next() {
  if (broken_ || buf_.size() - pos_ < kHeaderSize) return std::nullopt;
  const std::uint32_t len = static_cast<std::uint32_t>(GetLe(&buf_[pos_], 4));
  if (len > kMaxBody) {
    broken_ = true;
    return std::nullopt;
  }
  if (buf_.size() - pos_ < kHeaderSize + len) return std::nullopt;
  Message m;
  m.type = static_cast<Type>(buf_[pos_ + 4]);
  const auto first = buf_.begin() + static_cast<std::ptrdiff_t>(pos_ + kHeaderSize);
  m.body.assign(first, first + len);
  pos_ += kHeaderSize + len;
  return m;
}

}  // namespace zx::sim::wire
