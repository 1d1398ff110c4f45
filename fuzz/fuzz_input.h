// Reading a fuzzer's bytes as a sequence of small fields: every read is
// bounded by what is left, and an exhausted input reads as zeros, so every
// input means something and none runs past its end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

namespace zx::fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }
  std::size_t left() const { return pos_ >= size_ ? 0 : size_ - pos_; }
  std::uint8_t Byte() { return empty() ? 0 : data_[pos_++]; }
  // Up to `n` bytes, fewer at the end.
  std::span<const std::uint8_t> Bytes(std::size_t n) {
    n = std::min(n, size_ - std::min(pos_, size_));
    std::span<const std::uint8_t> out(data_ + pos_, n);
    pos_ += n;
    return out;
  }
  std::span<const std::uint8_t> Rest() { return Bytes(size_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// An invariant the target knows: a broken one is a finding, reported like a crash.
#define ZX_FUZZ_CHECK(cond)                                                             \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)

}  // namespace zx::fuzz
