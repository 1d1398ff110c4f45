// The real system calls behind zx::Platform (Windows only).
//
// Contract: every call is the plain Win32 call named by the interface; nothing
// is cached except the driver's function table, which is loaded on first use
// and then kept for the life of the process, and the monitor list, kept until
// ForgetMonitors (the display layout changed: WM_DISPLAYCHANGE). Asking the
// system for it on every touch report costs more than half a millisecond under
// Wine.
#pragma once

#include <windows.h>

#include "platform/platform.h"

namespace zx::win {

class Win32Platform : public Platform {
 public:
  std::unique_ptr<RegistryKey> OpenUserKey(const std::wstring& path) override;
  wchar_t DecimalSeparator() override;
  void KeybdEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags, std::uintptr_t extra) override;
  void MouseEvent(std::uint32_t flags) override;
  void SetCursorPos(int x, int y) override;
  std::vector<MonitorRect> Monitors() override;
  void ForgetMonitors() override { monitors_.clear(); }
  void Sleep(std::uint32_t ms) override;
  MutexResult CreateOwnedMutex(const std::string& name) override;
  const d2xx::Functions& Driver() override;
  void SetCurrentThreadBelowNormal() override;

 private:
  std::vector<MonitorRect> monitors_;  // empty: not asked for yet
  bool driver_loaded_ = false;
  d2xx::Functions driver_;
};

// The text of a registry value's raw bytes: UTF-16 up to the first NUL or the
// end, whichever comes first; a trailing odd byte is dropped. Exposed because
// the registry hands back whatever was stored.
std::wstring RegistryText(const BYTE* data, DWORD size);

}  // namespace zx::win
