// Win32Platform against the real system (under Wine or Windows): the registry
// side (value types, missing values, and stored bytes that are not a tidy
// NUL-terminated string), the named mutex, the messages to another program's
// window, the keyboard layout's answers, and the link thread's waits on real
// kernel objects.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/link_wait.h"
#include "platform/win32/win32_platform.h"

namespace zx::win {
namespace {

struct TextCase {
  const char* what;
  std::vector<BYTE> bytes;
  std::wstring text;
};

std::vector<BYTE> Bytes(const std::wstring& s, size_t extra_bytes = 0) {
  std::vector<BYTE> out(reinterpret_cast<const BYTE*>(s.data()),
                        reinterpret_cast<const BYTE*>(s.data()) + s.size() * sizeof(wchar_t));
  out.insert(out.end(), extra_bytes, BYTE{0x41});
  return out;
}

TEST(RegistryTextTest, StopsAtTheFirstNulOrTheEndAndDropsAnOddByte) {
  const TextCase cases[] = {
      {"terminated", Bytes(std::wstring(L"ab\0", 3)), L"ab"},
      {"no terminator", Bytes(L"ab"), L"ab"},
      {"odd byte count", Bytes(L"ab", 1), L"ab"},
      {"a single byte", Bytes(L"", 1), L""},
      {"empty", {}, L""},
      {"text after a NUL", Bytes(std::wstring(L"a\0b", 3)), L"a"},
      {"Cyrillic", Bytes(L"Сек"), L"Сек"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(RegistryText(c.bytes.data(), static_cast<DWORD>(c.bytes.size())), c.text) << c.what;
  }
}

class RegistryKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = L"Software\\ZxWin32Test\\" + std::to_wstring(GetCurrentProcessId());
    key_ = platform_.OpenUserKey(path_);
    ASSERT_NE(key_, nullptr);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_ALL_ACCESS, &raw_), ERROR_SUCCESS);
  }
  void TearDown() override {
    key_.reset();
    if (raw_) RegCloseKey(raw_);
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  }
  void Store(const wchar_t* name, DWORD type, const std::vector<BYTE>& bytes) {
    ASSERT_EQ(RegSetValueExW(raw_, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
  }

  Win32Platform platform_;
  std::wstring path_;
  std::unique_ptr<RegistryKey> key_;
  HKEY raw_ = nullptr;
};

TEST_F(RegistryKeyTest, WrittenStringsReadBackAsStringsWithTheirNulCounted) {
  ASSERT_TRUE(key_->WriteString(L"mapKey", L"65"));
  ASSERT_TRUE(key_->WriteString(L"empty", L""));
  auto value = key_->Read(L"mapKey");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->type, RegValue::Type::kString);
  EXPECT_EQ(value->text, L"65");
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExW(raw_, L"mapKey", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 3 * sizeof(wchar_t));
  EXPECT_EQ(key_->Read(L"empty")->text, L"");
}

TEST_F(RegistryKeyTest, TypesAndMissingValues) {
  Store(L"expand", REG_EXPAND_SZ, Bytes(std::wstring(L"%PATH%\0", 7)));
  const DWORD number = 7;
  Store(L"dword", REG_DWORD, {reinterpret_cast<const BYTE*>(&number), reinterpret_cast<const BYTE*>(&number) + 4});
  Store(L"raw", REG_SZ, Bytes(L"12", 1));  // no terminator, odd length

  auto expand = key_->Read(L"expand");
  ASSERT_TRUE(expand.has_value());
  EXPECT_EQ(expand->type, RegValue::Type::kExpandString);
  EXPECT_EQ(expand->text, L"%PATH%");  // not expanded
  EXPECT_EQ(key_->Read(L"dword")->type, RegValue::Type::kOther);
  EXPECT_EQ(key_->Read(L"raw")->text, L"12");
  EXPECT_FALSE(key_->Read(L"absent").has_value());
}

TEST_F(RegistryKeyTest, LongValuesAreReadWhole) {
  const std::wstring long_text(3000, L'я');
  ASSERT_TRUE(key_->WriteString(L"long", long_text));
  EXPECT_EQ(key_->Read(L"long")->text, long_text);
}

TEST_F(RegistryKeyTest, SubkeysAreMadeListedAndRemovedWithEverythingBelow) {
  EXPECT_EQ(key_->OpenSubkey(L"Profiles", RegistryKey::Open::kExisting), nullptr);
  auto profiles = key_->OpenSubkey(L"Profiles", RegistryKey::Open::kCreate);
  ASSERT_NE(profiles, nullptr);
  for (const wchar_t* name : {L"Navigator", L"Плеер"}) {
    auto profile = profiles->OpenSubkey(name, RegistryKey::Open::kCreate);
    ASSERT_NE(profile, nullptr);
    ASSERT_TRUE(profile->WriteString(L"Programs", L"a.exe"));
  }
  auto names = profiles->SubkeyNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Navigator", L"Плеер"}));
  auto nav = profiles->OpenSubkey(L"navigator", RegistryKey::Open::kExisting);  // case aside
  ASSERT_NE(nav, nullptr);
  EXPECT_TRUE(nav->DeleteValue(L"Programs"));
  EXPECT_TRUE(nav->DeleteValue(L"Programs"));  // none: still done
  EXPECT_FALSE(nav->Read(L"Programs").has_value());
  nav.reset();
  EXPECT_TRUE(key_->DeleteSubkey(L"Profiles"));
  EXPECT_TRUE(key_->DeleteSubkey(L"Profiles"));
  EXPECT_EQ(key_->OpenSubkey(L"Profiles", RegistryKey::Open::kExisting), nullptr);
}

TEST(Win32PlatformTest, SecondMutexOfTheSameNameReportsAlreadyExists) {
  Win32Platform platform;
  const std::string name = "ZxWin32Test mutex " + std::to_string(GetCurrentProcessId());
  MutexResult first = platform.CreateOwnedMutex(name);
  ASSERT_NE(first.handle, nullptr);
  EXPECT_NE(first.last_error, kErrorAlreadyExists);
  MutexResult second = platform.CreateOwnedMutex(name);
  EXPECT_EQ(second.last_error, kErrorAlreadyExists);
  // Once every handle is closed the name is free again.
  first.handle.reset();
  second.handle.reset();
  EXPECT_NE(platform.CreateOwnedMutex(name).last_error, kErrorAlreadyExists);
}

// The kept monitor list is the system's, in its order, asked again once forgotten.
TEST(Win32PlatformTest, MonitorListIsTheSystemsAndIsAskedAgainOnceForgotten) {
  std::vector<RECT> system;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR m, HDC, LPRECT, LPARAM p) -> BOOL {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        GetMonitorInfoW(m, &info);
        reinterpret_cast<std::vector<RECT>*>(p)->push_back(info.rcMonitor);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&system));
  Win32Platform platform;
  for (int round = 0; round < 2; ++round) {
    const std::vector<MonitorRect> list = platform.Monitors();
    ASSERT_EQ(list.size(), system.size());
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].left, system[i].left);
      EXPECT_EQ(list[i].top, system[i].top);
      EXPECT_EQ(list[i].width, system[i].right - system[i].left);
      EXPECT_EQ(list[i].height, system[i].bottom - system[i].top);
    }
    platform.ForgetMonitors();
  }
}

// A handle from another program names one window. The null handle and the
// broadcast handle are not windows: a post to the first lands in our own
// thread's queue, and either kind of message to the second goes to every
// top-level window on the desktop.
int g_seen = 0;
UINT g_probe_message = 0;
LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA || (msg == g_probe_message && msg != 0)) ++g_seen;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST(Win32PlatformTest, NullAndBroadcastHandlesReachNoWindow) {
  Win32Platform platform;
  g_probe_message = platform.RegisterMessage("ZxWin32Test probe " + std::to_string(GetCurrentProcessId()));
  WNDCLASSW wc{};
  wc.lpfnWndProc = CountingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ZxWin32TestCounting";
  RegisterClassW(&wc);
  // Top-level and hidden: broadcasts reach such windows too.
  HWND window = CreateWindowW(wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                              wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  const auto self = static_cast<std::uint64_t>(reinterpret_cast<UINT_PTR>(window));

  for (std::uint64_t handle : {std::uint64_t{0}, std::uint64_t{0xFFFF}, std::uint64_t{0xFFFF'FFFF'0000'FFFF}}) {
    g_seen = 0;
    EXPECT_FALSE(platform.PostWindowMessage(handle, g_probe_message, self, 0)) << handle;
    EXPECT_EQ(platform.SendCopyData(handle, self, "03A501", 200), SendResult::kFailed) << handle;
    EXPECT_FALSE(platform.NotifyWhenResponsive(handle, [] {})) << handle;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.hwnd == nullptr && msg.message == g_probe_message) ++g_seen;
      DispatchMessageW(&msg);
    }
    EXPECT_EQ(g_seen, 0) << handle;
  }

  // The real window is reached.
  g_seen = 0;
  EXPECT_TRUE(platform.PostWindowMessage(self, g_probe_message, self, 0));
  EXPECT_EQ(platform.SendCopyData(self, self, "03A501", 200), SendResult::kDelivered);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(g_seen, 2);
  DestroyWindow(window);
}

// Keys that sit at the same place and mean the same on every PC keyboard, so
// that the answers do not depend on the session's layout.
TEST(Win32PlatformTest, LayoutGivesScanCodesWithTheirPrefixAndCharacters) {
  Win32Platform platform;
  EXPECT_EQ(platform.ScanCode(VK_SPACE), 0x39);
  EXPECT_EQ(platform.ScanCode(VK_RETURN), 0x1C);
  EXPECT_EQ(platform.ScanCode(VK_RCONTROL), 0xE01D);
  EXPECT_EQ(platform.ScanCode(0xFF), 0) << "no key";
  EXPECT_EQ(platform.LayoutCharacter(VK_SPACE), L' ');
  EXPECT_EQ(platform.LayoutCharacter(VK_F5), 0);
}

// Brings `window` to the front as the shell would for a user's click.
bool BringToFront(HWND window) {
  const DWORD self = GetCurrentThreadId();
  const DWORD deadline = GetTickCount() + 10000;
  while (GetForegroundWindow() != window && GetTickCount() < deadline) {
    const DWORD fg = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    if (fg != 0 && fg != self) AttachThreadInput(self, fg, TRUE);
    SetForegroundWindow(window);
    if (fg != 0 && fg != self) AttachThreadInput(self, fg, FALSE);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return GetForegroundWindow() == window;
}

struct Search {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindShownWindowOf(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != s->pid || !IsWindowVisible(hwnd)) return TRUE;
  s->found = hwnd;
  return FALSE;
}

// Our own window takes the short way and is named by its executable; another
// program at our own level is compared with us, and is no higher.
TEST(Win32PlatformTest, OurOwnWindowOrAProgramAtOurLevelInFrontIsNotElevated) {
  Win32Platform platform;
  HWND window = CreateWindowW(L"STATIC", L"ZxWin32Test front", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  SetForegroundWindow(window);
  EXPECT_FALSE(platform.ForegroundIsElevated());
  // Named by its executable's file name alone, in the system's spelling.
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring own = path;
  const ForegroundProgram front = platform.ForegroundProcess();
  EXPECT_EQ(front.state, ForegroundProgram::State::kNamed);
  EXPECT_EQ(CompareStringOrdinal(front.exe.c_str(), -1, own.substr(own.find_last_of(L"\\/") + 1).c_str(), -1, TRUE),
            CSTR_EQUAL)
      << std::string(front.exe.begin(), front.exe.end());
  DestroyWindow(window);

  wchar_t system[MAX_PATH] = {};
  ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
  std::wstring command = L"\"" + std::wstring(system) + L"\\notepad.exe\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  Search s{pi.dwProcessId, nullptr};
  const DWORD deadline = GetTickCount() + 30000;
  while (!s.found && GetTickCount() < deadline) {
    WaitForInputIdle(pi.hProcess, 100);
    EnumWindows(FindShownWindowOf, reinterpret_cast<LPARAM>(&s));
  }
  const bool in_front = s.found && BringToFront(s.found);
  EXPECT_TRUE(in_front) << "notepad's window did not come to the front";
  if (in_front) EXPECT_FALSE(platform.ForegroundIsElevated());
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

}  // namespace
}  // namespace zx::win

namespace zx::win {
namespace {

// The link's waits on the real kernel objects. The long waits' bound is only
// there so that a broken port fails instead of hanging; nothing is timed.
TEST(LinkWaitTest, EndsOnTheDriverEventAWakeOrItsTime) {
  using Woken = WaitPort::Woken;
  auto port = MakeLinkWait();
  ASSERT_NE(port->DriverEvent(), nullptr);
  EXPECT_EQ(port->Wait(1), Woken::kTimeout);

  SetEvent(static_cast<HANDLE>(port->DriverEvent()));
  EXPECT_EQ(port->Wait(60000), Woken::kDriver);

  // A wake-up given while nobody waits is kept for the next wait, once.
  port->Wake();
  EXPECT_EQ(port->Wait(60000), Woken::kWake);
  EXPECT_EQ(port->Wait(1), Woken::kTimeout);

  std::thread other([&] { port->Wake(); });
  EXPECT_EQ(port->Wait(60000), Woken::kWake);
  other.join();
  port->Sleep(1);

  // The older driver's 5 ms poll: a wake-up given before it ends it, once.
  port->Wake();
  EXPECT_EQ(port->Wait(5), Woken::kWake);
  EXPECT_EQ(port->Wait(5), Woken::kTimeout);
}

}  // namespace
}  // namespace zx::win
