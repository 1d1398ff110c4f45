// For tests of the whole program that set the adapter's state by hand: the
// link thread is stopped first, so that it cannot say otherwise.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "shell/main_form.h"

namespace zx::test {

enum class AdapterState { kClosed, kOpen };

// Ends `form`'s link thread and leaves DeviceOpen as the link would for `state`.
inline ::testing::AssertionResult StopLink(TForm1& form, AdapterState state) {
  auto& link = form.adapter().Link();
  link.Terminate();
  if (!link.WaitFor(std::chrono::seconds(5))) return ::testing::AssertionFailure() << "the link thread did not end";
  link.DeviceOpen.store(state == AdapterState::kOpen ? -1 : 0);
  return ::testing::AssertionSuccess();
}

}  // namespace zx::test
