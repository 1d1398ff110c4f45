// Device-arrival registration against the real system. Under Wine no USB
// device arrives, so only the registration itself is shown here.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/win32/win32_platform.h"

namespace zx::win {
namespace {

TEST(Win32DevicesTest, RegistersARealWindowAndNoOther) {
  Win32Platform platform;
  HWND window = CreateWindowW(L"STATIC", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  const auto handle = static_cast<std::uint64_t>(reinterpret_cast<UINT_PTR>(window));
  {
    auto first = platform.RegisterDeviceArrivals(handle);
    auto second = platform.RegisterDeviceArrivals(handle);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
  }
  EXPECT_EQ(platform.RegisterDeviceArrivals(0), nullptr);
  DestroyWindow(window);
  EXPECT_EQ(platform.RegisterDeviceArrivals(handle), nullptr);
}

}  // namespace
}  // namespace zx::win
