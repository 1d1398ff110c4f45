// The system calls the program makes, behind one interface with two sides:
// platform/win32 (the real calls, mingw only) and platform/fake (in memory,
// recording, for native tests).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d2xx.h"
#include "platform/wait_port.h"

namespace zx {

// A registry value as read: its type and, for the text types, its text.
struct RegValue {
  enum class Type { kString, kExpandString, kOther };
  Type type = Type::kString;
  std::wstring text;
};

// An open registry key; closed when destroyed.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // nullopt when the value does not exist.
  virtual std::optional<RegValue> Read(const std::wstring& name) = 0;
  // Writes a REG_SZ value; false when the registry refuses it.
  virtual bool WriteString(const std::wstring& name, const std::wstring& text) = 0;
  // Removes a value; true also when there was none.
  virtual bool DeleteValue(const std::wstring& name) = 0;

  // The key `name` directly below this one, with full access; null when it
  // does not exist (kExisting) or can be neither opened nor created (kCreate).
  enum class Open { kExisting, kCreate };
  virtual std::unique_ptr<RegistryKey> OpenSubkey(const std::wstring& name, Open how) = 0;
  // The names of the keys directly below this one, in the registry's order.
  virtual std::vector<std::wstring> SubkeyNames() = 0;
  // Removes the key `name` below this one with everything under it; true
  // also when there was none.
  virtual bool DeleteSubkey(const std::wstring& name) = 0;
};

// The program that owns the foreground window, as far as it lets us ask.
struct ForegroundProgram {
  enum class State {
    kNone,      // no window has the foreground
    kUnknown,   // its process could not be asked for its file
    kElevated,  // it runs with higher rights than ours: what we inject is dropped
    kNamed,     // `exe` holds its executable's file name
  };
  State state = State::kNone;
  std::wstring exe;  // "navigator.exe": the file name alone, as the system spells it
  bool operator==(const ForegroundProgram&) const = default;
};

// Anything the process holds open until it lets go (the instance mutex).
class OwnedHandle {
 public:
  virtual ~OwnedHandle() = default;
};

struct MutexResult {
  std::unique_ptr<OwnedHandle> handle;  // null when the system gave none
  std::uint32_t last_error = 0;         // GetLastError right after the call
};

struct MonitorRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// How a synchronous send to another program's window ended.
enum class SendResult {
  kDelivered,  // the window handled it
  kTimedOut,   // the window did not handle it in time, or its thread is hung
  kFailed,     // no such window, or the system refused
};

constexpr std::uint32_t kErrorAlreadyExists = 183;
constexpr std::uint32_t kErrorAccessDenied = 5;
// KEYEVENTF_* flags of a key event.
constexpr std::uint32_t kKeyEventExtendedKey = 0x0001;  // KEYEVENTF_EXTENDEDKEY
constexpr std::uint32_t kKeyEventKeyUp = 0x0002;        // KEYEVENTF_KEYUP
// mouse_event button flags (MOUSEEVENTF_*); one at a time, never a movement.
constexpr std::uint32_t kMouseLeftDown = 0x0002;
constexpr std::uint32_t kMouseLeftUp = 0x0004;
constexpr std::uint32_t kMouseRightDown = 0x0008;
constexpr std::uint32_t kMouseRightUp = 0x0010;

// How a program binding's call ended.
enum class BringUpResult {
  kBroughtToFront,  // a window of the program was there and is now in front
  kStarted,         // no window of it was there; the program has been started
  kFailed,          // neither: the program could not be found or started
};
// A program a binding may bring up, as the settings window offers it.
struct ProgramChoice {
  std::wstring name;       // what the user knows it by: the shortcut's or the file's name
  std::wstring path;       // the program file, in full
  std::wstring arguments;  // a shortcut's arguments; empty for a running program
  bool operator==(const ProgramChoice&) const = default;
};

struct BringUpOutcome {
  BringUpResult result = BringUpResult::kFailed;
  std::uint32_t error = 0;  // kFailed: the system's error code (GetLastError)
  bool operator==(const BringUpOutcome&) const = default;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Registry of the current user: opens `path` under HKEY_CURRENT_USER with
  // full access, creating it when absent; null when neither works.
  virtual std::unique_ptr<RegistryKey> OpenUserKey(const std::wstring& path) = 0;
  // The user's regional decimal separator.
  virtual wchar_t DecimalSeparator() = 0;
  // The user's Windows display language (GetUserDefaultUILanguage's LANGID,
  // such as 0x0419 for Russian, 0x0409 for US English).
  virtual std::uint16_t UserUILanguage() = 0;

  // Synthesised input.
  // One key event as SendInput takes it: one keyboard INPUT with this key
  // code, scan code and KEYEVENTF_* flags, no time and no extra information.
  virtual void SendKey(std::uint8_t vk, std::uint16_t scan, std::uint32_t flags) = 0;
  // The scan code of `vk` in the keyboard layout of the window that gets the
  // keyboard's input, with its prefix in the high byte (0xE0 or 0xE1) as a
  // keyboard sends it; 0 when the layout gives the key none.
  virtual std::uint16_t ScanCode(std::uint8_t vk) = 0;
  // The character `vk` gives without Shift in that layout (a dead key's accent
  // included); 0 when it gives none.
  virtual wchar_t LayoutCharacter(std::uint8_t vk) = 0;
  // Whether the window that gets the input belongs to a process that runs
  // with a higher integrity level than ours (an elevated program while we are
  // not): the system then drops what we inject, and says nothing.
  virtual bool ForegroundIsElevated() = 0;
  // Who owns the window that gets the input now. Asked at every button press,
  // before its first key event, so it must be quick: the answer is kept for
  // the window and process in front until another comes there.
  virtual ForegroundProgram ForegroundProcess() = 0;
  // The programs that have a visible top-level window now, ours aside, one
  // entry per executable (case aside), in the system's window order.
  struct VisibleProgram {
    std::wstring exe;        // its executable's file name
    std::wstring title;      // the caption of its first such window
    std::uint64_t icon = 0;  // that window's small icon (not ours to free); 0 for none
    bool operator==(const VisibleProgram&) const = default;
  };
  virtual std::vector<VisibleProgram> VisiblePrograms() = 0;
  virtual void MouseEvent(std::uint32_t flags) = 0;
  virtual void SetCursorPos(int x, int y) = 0;
  // The system's monitor list, in its order, in desktop pixels.
  virtual std::vector<MonitorRect> Monitors() = 0;
  // The display layout has changed: the next Monitors() asks the system anew.
  virtual void ForgetMonitors() {}

  virtual void Sleep(std::uint32_t ms) = 0;

  // CreateMutex with initial ownership and default security.
  virtual MutexResult CreateOwnedMutex(const std::string& name) = 0;

  // Window messages between programs. Window handles are numbers here; the
  // system keeps only their low 32 bits significant. Each call reaches the one
  // window named, never more: 0 and the broadcast handle reach nobody and fail.
  // RegisterMessage: the same number for the same name in every program.
  virtual std::uint32_t RegisterMessage(const std::string& name) = 0;
  virtual bool PostWindowMessage(std::uint64_t window, std::uint32_t msg, std::uint64_t wparam,
                                 std::int64_t lparam) = 0;
  // WM_COPYDATA to `window` with wParam `from`, dwData 0 and the bytes of `data`
  // (no terminating zero), waiting at most `timeout_ms` for it to be handled;
  // gives up at once when the window's thread is hung.
  virtual SendResult SendCopyData(std::uint64_t window, std::uint64_t from, const std::string& data,
                                  std::uint32_t timeout_ms) = 0;
  // Asks `window` to handle an empty message without waiting for it; `handled`
  // runs on this thread, from its message loop, once it has. Never runs when
  // the window is gone or the request could not be made (false).
  virtual bool NotifyWhenResponsive(std::uint64_t window, std::function<void()> handled) = 0;
  // Whether `window` names a window that still exists.
  virtual bool WindowExists(std::uint64_t window) = 0;
  // Posts `msg` to another process's top-level window of that class and
  // caption (hidden ones too) and lets its process take the foreground, which ours may give
  // while the user has just started us. False when there is no such window.
  virtual bool PostToTopWindow(const std::wstring& window_class, const std::wstring& caption,
                               std::uint32_t msg) = 0;

  // The adapter driver's functions; an incomplete table when the DLL or one
  // of its functions is missing.
  virtual const d2xx::Functions& Driver() = 0;
  // One line for the support log on how Driver() found the driver: where it
  // was loaded from, or why there is none.
  virtual std::string DriverReport() = 0;

  // The support log: one line per call, stamped by the implementation. Any
  // thread may call it; it is for rare events, never for every frame.
  virtual void Log(std::string_view line) = 0;
  // A new set of the link thread's waits and wake-ups; null where the system
  // offers none (the link then sleeps).
  virtual std::shared_ptr<WaitPort> LinkWait() = 0;
  // Called on the link thread before its body runs.
  virtual void SetCurrentThreadBelowNormal() = 0;
  // The folder of the program's own files for this user, where the support
  // log is (%LOCALAPPDATA%\Zarvex Interface); empty when the user has none.
  virtual std::filesystem::path DataFolder() { return {}; }

  // Device arrivals, so that the link looks for the adapter at once instead
  // of at its next once-a-second look. A registered window gets
  // kWmDeviceChange with wParam kDbtDeviceArrival for every device interface
  // that arrives, of any class. Registers `window`
  // (RegisterDeviceNotificationW) until the returned handle goes; null when
  // the system refuses, and the once-a-second look still finds the adapter.
  static constexpr std::uint32_t kWmDeviceChange = 0x0219;    // WM_DEVICECHANGE
  static constexpr std::uint64_t kDbtDeviceArrival = 0x8000;  // DBT_DEVICEARRIVAL
  virtual std::unique_ptr<OwnedHandle> RegisterDeviceArrivals(std::uint64_t window) = 0;

  // A program binding: when a top-level window of the program at `path` is
  // there (its process runs that file), it is restored if minimised and
  // brought to the front; otherwise the program is started with `arguments`,
  // its own folder as the working folder, as the user we run as and never
  // with more rights than ours (a program that asks for them fails here). A
  // path without a folder is looked for as the system looks for a program,
  // the current folder last.
  virtual BringUpOutcome BringUpProgram(const std::wstring& path, const std::wstring& arguments) = 0;
  // The programs with a window open now (ours aside), then the programs of
  // the Start menu's shortcuts (the user's and everyone's), each program once,
  // in that order. A shortcut to anything but a program file is left out.
  virtual std::vector<ProgramChoice> ProgramChoices() = 0;
  // The system's dialog for opening a program file, owned by `window`; the
  // file's full path, or nullopt when the user cancels.
  virtual std::optional<std::wstring> BrowseForProgram(std::uint64_t window) = 0;
};

}  // namespace zx
