// A program for a program binding to bring up, and what can be seen of it:
//   program-window CAPTION         shows a top-level window with CAPTION and runs
//                                  until it is closed; "window <pid>" once shown
//   window-state CLASS CAPTION     "state <windows> <pids> <iconic> <foreground>"
//                                  of the visible top-level windows that match:
//                                  how many, of how many processes, and whether
//                                  the first is minimised and the foreground one
#include "tests/e2e/win/probe.h"

#include <set>

namespace probe {
namespace {

LRESULT CALLBACK ProgramProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

int ProgramWindow(const std::vector<std::wstring>& a) {
  if (a.empty()) return Out("error\tusage: program-window CAPTION"), 2;
  WNDCLASSW wc{};
  wc.lpfnWndProc = ProgramProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ZxProbeProgram";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, a[0].c_str(), WS_OVERLAPPEDWINDOW, 100, 100, 300, 200, nullptr,
                              nullptr, wc.hInstance, nullptr);
  if (!hwnd) return Out("error\tCreateWindowEx failed: %lu", GetLastError()), 2;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  Out("window\t%lu", GetCurrentProcessId());
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

int WindowState(const std::vector<std::wstring>& a) {
  if (a.size() < 2) return Out("error\tusage: window-state CLASS CAPTION"), 2;
  int windows = 0;
  std::set<DWORD> pids;
  HWND first = nullptr;
  for (HWND h : FindTopWindows(a[0], a[1])) {
    if (!IsWindowVisible(h)) continue;
    if (!first) first = h;
    ++windows;
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    pids.insert(pid);
  }
  Out("state\t%d\t%d\t%d\t%d", windows, static_cast<int>(pids.size()), first && IsIconic(first) ? 1 : 0,
      first && GetForegroundWindow() == first ? 1 : 0);
  return 0;
}

}  // namespace

int ProgramCommand(const std::wstring& cmd, const std::vector<std::wstring>& args, bool* known) {
  *known = true;
  if (cmd == L"program-window") return ProgramWindow(args);
  if (cmd == L"window-state") return WindowState(args);
  *known = false;
  return 2;
}

}  // namespace probe
