// Waits for something another thread makes true. The bound only keeps a broken
// build from hanging on a loaded machine; it is not a measurement.
#pragma once

#include <chrono>
#include <thread>

namespace zx::test {

template <typename Pred>
bool Eventually(Pred pred) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace zx::test
