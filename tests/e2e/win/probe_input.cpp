// watch-input [SECONDS]: low-level keyboard and mouse hooks in a message loop.
// Prints "ready" once both hooks are in, then one line per event:
//   key <down|up> <vk> <flags hex> <injected 0|1> <event time ms> <probe ms> <scan hex>
//   mouse <move|ldown|lup|rdown|rup|wheel|other> <x> <y> <injected> <time> <probe ms>
// and "end" when its stdin closes or SECONDS (if given) have passed. A key's
// flags hold LLKHF_EXTENDED (0x1) for an extended key.
// Low-level hooks see the input that other processes inject, which is what
// lets a test watch the program's keystrokes from outside.
//
// scan-codes VK [VK ...]: "scan <vk> <hex>" per key, what MapVirtualKeyW with
// MAPVK_VK_TO_VSC_EX gives in this session's layout (the prefix in the high byte).
#include "tests/e2e/win/probe.h"

#include <cwchar>

namespace probe {
namespace {

DWORD g_main_thread = 0;

LRESULT CALLBACK KeyHook(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION) {
    const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lp);
    const bool up = wp == WM_KEYUP || wp == WM_SYSKEYUP;
    Out("key\t%s\t%lu\t0x%lx\t%d\t%lu\t%.3f\t0x%lx", up ? "up" : "down", k->vkCode, k->flags,
        (k->flags & LLKHF_INJECTED) ? 1 : 0, k->time, NowMs(), k->scanCode);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

const char* MouseKind(WPARAM wp) {
  switch (wp) {
    case WM_MOUSEMOVE: return "move";
    case WM_LBUTTONDOWN: return "ldown";
    case WM_LBUTTONUP: return "lup";
    case WM_RBUTTONDOWN: return "rdown";
    case WM_RBUTTONUP: return "rup";
    case WM_MOUSEWHEEL: return "wheel";
    default: return "other";
  }
}

LRESULT CALLBACK MouseHook(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION) {
    const auto* m = reinterpret_cast<const MSLLHOOKSTRUCT*>(lp);
    Out("mouse\t%s\t%ld\t%ld\t%d\t%lu\t%.3f", MouseKind(wp), m->pt.x, m->pt.y,
        (m->flags & LLMHF_INJECTED) ? 1 : 0, m->time, NowMs());
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

// Ends the watch when the test closes our stdin: the test owns our lifetime.
DWORD WINAPI StdinWatch(void*) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char buf[256];
  DWORD got = 0;
  while (ReadFile(in, buf, sizeof buf, &got, nullptr) && got > 0) {
  }
  PostThreadMessageW(g_main_thread, WM_QUIT, 0, 0);
  return 0;
}

}  // namespace

int WatchInput(const std::vector<std::wstring>& args) {
  g_main_thread = GetCurrentThreadId();
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // makes the queue
  HINSTANCE self = GetModuleHandleW(nullptr);
  HHOOK kb = SetWindowsHookExW(WH_KEYBOARD_LL, KeyHook, self, 0);
  HHOOK ms = SetWindowsHookExW(WH_MOUSE_LL, MouseHook, self, 0);
  if (!kb || !ms) {
    Out("error\tSetWindowsHookEx failed: %lu", GetLastError());
    return 2;
  }
  if (!args.empty()) SetTimer(nullptr, 0, static_cast<UINT>(_wtof(args[0].c_str()) * 1000), nullptr);
  if (HANDLE t = CreateThread(nullptr, 0, StdinWatch, nullptr, 0, nullptr)) CloseHandle(t);
  Out("ready\t%.3f", NowMs());
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && msg.hwnd == nullptr) break;
    DispatchMessageW(&msg);
  }
  UnhookWindowsHookEx(kb);
  UnhookWindowsHookEx(ms);
  Out("end");
  return 0;
}

int ScanCodes(const std::vector<std::wstring>& args) {
  if (args.empty()) return Out("error\tusage: scan-codes VK [VK ...]"), 2;
  for (const std::wstring& a : args) {
    const UINT vk = static_cast<UINT>(wcstoul(a.c_str(), nullptr, 0));
    Out("scan\t%u\t0x%x", vk, MapVirtualKeyW(vk, MAPVK_VK_TO_VSC_EX));
  }
  return 0;
}

}  // namespace probe
