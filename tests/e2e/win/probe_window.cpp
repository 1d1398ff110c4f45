// A program of its own with a window, for tests that need another program in
// front: the probe copied under another file name is another program.
//   window CAPTION          shows a top-level window with CAPTION and keeps it
//                           until stdin closes; prints "ready <hwnd>"
//   activate CLASS CAPTION  brings that window to the foreground as a user's
//                           click would; prints "front 1" when it is there
#include "tests/e2e/win/probe.h"

namespace probe {

namespace {

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(hwnd, msg, wp, lp);
}

DWORD WINAPI CloseWhenStdinEnds(void* window) {
  char buf[256];
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buf, sizeof buf, &got, nullptr) && got > 0) {
  }
  PostMessageW(static_cast<HWND>(window), WM_CLOSE, 0, 0);
  return 0;
}

}  // namespace

int Window(const std::vector<std::wstring>& args) {
  if (args.empty()) return Out("error\tusage: window CAPTION"), 2;
  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"ZxProbeWindow";
  RegisterClassW(&wc);
  HWND window = CreateWindowW(wc.lpszClassName, args[0].c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300,
                              200, nullptr, nullptr, wc.hInstance, nullptr);
  if (!window) return Out("error\tno window"), 2;
  if (HANDLE t = CreateThread(nullptr, 0, CloseWhenStdinEnds, window, 0, nullptr)) CloseHandle(t);
  Out("ready\t0x%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

int ActivateCmd(const std::vector<std::wstring>& args) {
  if (args.size() < 2) return Out("error\tusage: activate CLASS CAPTION"), 2;
  const auto found = FindTopWindows(args[0] == L"-" ? L"" : args[0], args[1] == L"-" ? L"" : args[1]);
  if (found.empty()) return Out("error\tno such window"), 1;
  const bool front = Activate(found.front());
  Out("front\t%d", front ? 1 : 0);
  return front ? 0 : 1;
}

}  // namespace probe
