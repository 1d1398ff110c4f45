// The real system calls behind zx::Platform (Windows only).
//
// Contract: every call is the plain Win32 call named by the interface; nothing
// is cached except the driver's function table, which is loaded on first use
// and then kept for the life of the process; what the process in front is
// (ForegroundProcess, ForegroundIsElevated), kept until another comes to the
// front; the monitor list, asked for at
// construction and again at ForgetMonitors (the display layout changed:
// WM_DISPLAYCHANGE), so that no touch report waits for it (asking costs more
// than half a millisecond under Wine, and several on a busy machine).
//
// The driver is loaded from the program's own folder or the system folder
// only, never from the current directory or PATH. The support log is
// %LOCALAPPDATA%\Zarvex Interface\zarvex.log (kept below kLogLimit bytes, with one
// older copy beside it).
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "platform/log_file.h"
#include "platform/platform.h"
#include "platform/win32/scoped.h"

namespace zx::win {

constexpr std::uintmax_t kLogLimit = 64 * 1024;

// Takes the current directory, PATH and the program's folder out of the DLL
// search for the rest of the process: a DLL loaded by name comes from the
// system folder (the driver alone is looked for in the program's folder as
// well, by Driver()). Called first thing at start, before anything loads a
// DLL at run time.
void RestrictDllSearch();

class Win32Platform : public Platform {
 public:
  Win32Platform();

  std::unique_ptr<RegistryKey> OpenUserKey(const std::wstring& path) override;
  wchar_t DecimalSeparator() override;
  std::uint16_t UserUILanguage() override;
  void SendKey(std::uint8_t vk, std::uint16_t scan, std::uint32_t flags) override;
  std::uint16_t ScanCode(std::uint8_t vk) override;
  wchar_t LayoutCharacter(std::uint8_t vk) override;
  bool ForegroundIsElevated() override;
  ForegroundProgram ForegroundProcess() override;
  std::vector<VisibleProgram> VisiblePrograms() override;
  void MouseEvent(std::uint32_t flags) override;
  void SetCursorPos(int x, int y) override;
  std::vector<MonitorRect> Monitors() override;
  void ForgetMonitors() override;
  void Sleep(std::uint32_t ms) override;
  MutexResult CreateOwnedMutex(const std::string& name) override;
  std::uint32_t RegisterMessage(const std::string& name) override;
  bool PostWindowMessage(std::uint64_t window, std::uint32_t msg, std::uint64_t wparam,
                         std::int64_t lparam) override;
  SendResult SendCopyData(std::uint64_t window, std::uint64_t from, const std::string& data,
                          std::uint32_t timeout_ms) override;
  bool NotifyWhenResponsive(std::uint64_t window, std::function<void()> handled) override;
  bool WindowExists(std::uint64_t window) override;
  bool PostToTopWindow(const std::wstring& window_class, const std::wstring& caption, std::uint32_t msg) override;
  const d2xx::Functions& Driver() override;
  std::string DriverReport() override;
  void Log(std::string_view line) override;
  std::shared_ptr<WaitPort> LinkWait() override;
  void SetCurrentThreadBelowNormal() override;
  std::filesystem::path DataFolder() override { return data_folder_; }
  // In win32_devices.cpp.
  std::unique_ptr<OwnedHandle> RegisterDeviceArrivals(std::uint64_t window) override;
  // In win32_programs.cpp.
  BringUpOutcome BringUpProgram(const std::wstring& path, const std::wstring& arguments) override;
  std::vector<ProgramChoice> ProgramChoices() override;
  std::optional<std::wstring> BrowseForProgram(std::uint64_t window) override;

 private:
  std::vector<MonitorRect> monitors_;  // empty: the system gave none when asked
  bool driver_loaded_ = false;
  d2xx::Functions driver_;
  std::string driver_report_;
  std::filesystem::path data_folder_;  // empty when the user has no local application data folder
  std::unique_ptr<LogFile> log_;  // null when the user has no local application data folder
  DWORD own_integrity_ = 0;       // this process's integrity level (its RID); 0: not read yet
  // The process last found in front, and what it was.
  struct Front {
    DWORD pid = 0;
    HWND window = nullptr;
    ScopedHandle process;  // held so that its id stays its own; null when it could not be opened
    ForegroundProgram program;
  };
  Front front_;
};

// The text of a registry value's raw bytes: UTF-16 up to the first NUL or the
// end, whichever comes first; a trailing odd byte is dropped. Exposed because
// the registry hands back whatever was stored.
std::wstring RegistryText(const BYTE* data, DWORD size);

// The window that a handle number names. Only the low 32 bits of a window
// handle are significant, so that 32-bit and 64-bit programs can pass them to
// each other; they are sign-extended, as the system itself widens them.
HWND WindowOf(std::uint64_t handle);

}  // namespace zx::win
