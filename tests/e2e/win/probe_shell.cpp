// What the shell and the system do to a program's windows, done from outside:
//   tray-remove CLASS ID           removes the tray icon ID of the first window of
//                                  CLASS (hidden ones too) with NIM_DELETE, as a
//                                  shell that lost its icons would leave it
//   taskbar-created                posts the shell's "TaskbarCreated" to every
//                                  top-level window, as a restarted shell does
//   tray-tips                      "tip <text>" for every tooltip tool of the tray's
//                                  process: the icons' hints as the shell shows them
//   work-area                      "work <l,t,r,b>" and "monitor <l,t,r,b>" of the
//                                  primary monitor, in screen pixels
//   move-window CLASS CAPTION X Y  moves the first matching window's top-left
//                                  corner to X, Y, as a user's drag would
//   send-message CLASS CAPTION MSG WPARAM [LPARAM]
//                                  sends the message to the first matching window
//                                  (numbers in hex or decimal) and prints
//                                  "result <value>", or "timeout"
#include "tests/e2e/win/probe.h"

#include <shellapi.h>
#include <commctrl.h>

#include <cwchar>

namespace probe {
namespace {

std::string Box(const RECT& r) {
  char text[64];
  snprintf(text, sizeof text, "%ld,%ld,%ld,%ld", r.left, r.top, r.right, r.bottom);
  return text;
}

unsigned long long Number(const std::wstring& text) { return wcstoull(text.c_str(), nullptr, 0); }

int TrayRemove(const std::vector<std::wstring>& a) {
  if (a.size() < 2) return Out("error\tusage: tray-remove CLASS ID"), 2;
  const auto found = FindTopWindows(a[0], L"-");
  if (found.empty()) return Out("none\tno window of that class"), 1;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = found[0];
  data.uID = static_cast<UINT>(Number(a[1]));
  if (!Shell_NotifyIconW(NIM_DELETE, &data)) return Out("none\tthe shell has no such icon"), 1;
  PrintWindowLine("removed", found[0]);
  return 0;
}

int TaskbarCreated() {
  const UINT msg = RegisterWindowMessageW(L"TaskbarCreated");
  if (msg == 0 || !PostMessageW(HWND_BROADCAST, msg, 0, 0)) return Out("error\tcannot post: %lu", GetLastError()), 2;
  Out("posted\t0x%x", msg);
  return 0;
}

HWND TrayWindow() {
  for (HWND h : FindTopWindows(L"-", L"Wine System Tray"))
    if (IsWindowVisible(h)) return h;
  for (HWND h : FindTopWindows(L"Shell_TrayWnd", L"-")) return h;
  return nullptr;
}

struct TipSearch {
  DWORD pid;
  std::vector<HWND> tips;
};

BOOL CALLBACK CollectTips(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<TipSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == s->pid && _wcsicmp(ClassOf(hwnd).c_str(), TOOLTIPS_CLASSW) == 0) s->tips.push_back(hwnd);
  return TRUE;
}

// The tools live in the shell's memory: they are read through a buffer there.
int TrayTips() {
  HWND tray = TrayWindow();
  if (!tray) return Out("error\tno tray window"), 2;
  TipSearch s{};
  GetWindowThreadProcessId(tray, &s.pid);
  EnumWindows(CollectTips, reinterpret_cast<LPARAM>(&s));
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, s.pid);
  if (!process) return Out("error\tOpenProcess failed: %lu", GetLastError()), 2;
  constexpr size_t kChars = 512;
  const size_t text_at = sizeof(TTTOOLINFOW);
  char* remote = static_cast<char*>(
      VirtualAllocEx(process, nullptr, text_at + kChars * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE));
  int shown = 0;
  for (HWND tip : s.tips) {
    const int count = static_cast<int>(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0));
    for (int i = 0; i < count && remote; ++i) {
      TTTOOLINFOW info{};
      info.cbSize = sizeof(info);
      info.lpszText = reinterpret_cast<wchar_t*>(remote + text_at);
      WriteProcessMemory(process, remote, &info, sizeof(info), nullptr);
      if (!SendMessageW(tip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(remote))) continue;
      ReadProcessMemory(process, remote, &info, sizeof(info), nullptr);
      info.lpszText = reinterpret_cast<wchar_t*>(remote + text_at);
      WriteProcessMemory(process, remote, &info, sizeof(info), nullptr);
      SendMessageW(tip, TTM_GETTEXTW, kChars, reinterpret_cast<LPARAM>(remote));
      wchar_t text[kChars] = {};
      ReadProcessMemory(process, remote + text_at, text, sizeof(text), nullptr);
      text[kChars - 1] = 0;
      std::wstring line = text;
      for (wchar_t& c : line)
        if (c == L'\n' || c == L'\r' || c == L'\t') c = L' ';
      Out("tip\t%s", Utf8(line).c_str());
      ++shown;
    }
  }
  if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return shown ? 0 : (Out("none\tno tooltip tools"), 1);
}

int WorkArea() {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info))
    return Out("error\tno primary monitor"), 2;
  Out("work\t%s", Box(info.rcWork).c_str());
  Out("monitor\t%s", Box(info.rcMonitor).c_str());
  return 0;
}

int MoveWindowCmd(const std::vector<std::wstring>& a) {
  if (a.size() < 4) return Out("error\tusage: move-window CLASS CAPTION X Y"), 2;
  const auto found = FindTopWindows(a[0], a[1]);
  if (found.empty()) return Out("none"), 1;
  SetWindowPos(found[0], nullptr, _wtoi(a[2].c_str()), _wtoi(a[3].c_str()), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  PrintWindowLine("window", found[0]);
  return 0;
}

int SendMessageCmd(const std::vector<std::wstring>& a) {
  if (a.size() < 4) return Out("error\tusage: send-message CLASS CAPTION MSG WPARAM [LPARAM]"), 2;
  const auto found = FindTopWindows(a[0], a[1]);
  if (found.empty()) return Out("none"), 1;
  DWORD_PTR result = 0;
  const LPARAM lp = a.size() > 4 ? static_cast<LPARAM>(Number(a[4])) : 0;
  if (!SendMessageTimeoutW(found[0], static_cast<UINT>(Number(a[2])), static_cast<WPARAM>(Number(a[3])), lp,
                           SMTO_ABORTIFHUNG, 10000, &result))
    return Out("timeout"), 1;
  Out("result\t%llu", static_cast<unsigned long long>(result));
  return 0;
}

}  // namespace

int ShellCommand(const std::wstring& cmd, const std::vector<std::wstring>& args, bool* known) {
  *known = true;
  if (cmd == L"tray-remove") return TrayRemove(args);
  if (cmd == L"taskbar-created") return TaskbarCreated();
  if (cmd == L"tray-tips") return TrayTips();
  if (cmd == L"work-area") return WorkArea();
  if (cmd == L"move-window") return MoveWindowCmd(args);
  if (cmd == L"send-message") return SendMessageCmd(args);
  *known = false;
  return 2;
}

}  // namespace probe
