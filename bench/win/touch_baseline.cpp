// The least a program can do to turn a touch report into a button press with
// a driver that has no receive signal: a worker that looks at the driver's
// queue, sleeps 5 ms when it is empty, decodes the bytes, hands each touch
// report to its window with SendMessage, and the window moves the pointer and
// presses (or, for a lift, releases) the left button, then writes a beep frame
// so that the simulator sees when the report was handled. No settings, no
// tray, no checks beyond what keeps it running: the latency benchmark's
// yardstick for the program's own older-driver path.
//
//   zx-touch-baseline.exe     (FTD2XX.dll beside it; runs until WM_CLOSE)
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "link/codec.h"
#include "link/messages.h"
#include "platform/d2xx.h"

namespace {

constexpr UINT kMsgTouch = WM_APP + 1;

struct Driver {
#define ZX_BASELINE_FIELD(name, params) zx::d2xx::name##_fn name = nullptr;
  ZX_D2XX_API_LIST(ZX_BASELINE_FIELD)
#undef ZX_BASELINE_FIELD
};

Driver g_ft;
zx::d2xx::Handle g_handle = nullptr;
HWND g_window = nullptr;

bool LoadDriver() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  wchar_t* slash = wcsrchr(path, L'\\');
  if (!slash || (slash - path) + 12 >= MAX_PATH) return false;
  wcscpy(slash + 1, L"FTD2XX.dll");
  HMODULE dll = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!dll) return false;
  bool all = true;
#define ZX_BASELINE_LOAD(name, params)                                                         \
  g_ft.name = reinterpret_cast<zx::d2xx::name##_fn>(reinterpret_cast<void (*)()>(GetProcAddress(dll, #name))); \
  all = all && g_ft.name != nullptr;
  ZX_D2XX_API_LIST(ZX_BASELINE_LOAD)
#undef ZX_BASELINE_LOAD
  return all;
}

void WriteBeep() {
  const std::uint8_t payload[] = {zx::CmdBeep, 0x01};
  static std::uint8_t frame[zx::link::kTxBufSize];
  const std::size_t n = zx::link::EncodeFrame(payload, frame);
  std::uint32_t written = 0;
  g_ft.FT_Write(g_handle, frame, static_cast<std::uint32_t>(n), &written);
}

LRESULT CALLBACK WindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kMsgTouch) {
    const int x = static_cast<int>(wp), y = static_cast<int>(lp);
    if (x == 0 && y == 0) {
      mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    } else {
      // Away from the tray's corner at the top left, as the benchmark's
      // calibration keeps the program's touches.
      SetCursorPos(100 + x * 2, 100 + y);
      mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
      WriteBeep();
    }
    return 0;
  }
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

DWORD WINAPI Poll(void*) {
  static std::uint8_t body[zx::link::kRxBufSize];
  static std::uint8_t bytes[4096];
  zx::link::FrameDecoder decoder(body);
  decoder.Reset();
  for (;;) {
    std::uint32_t queued = 0;
    if (g_ft.FT_GetQueueStatus(g_handle, &queued) != zx::d2xx::kOk) return 1;
    if (queued == 0) {
      Sleep(5);
      continue;
    }
    std::uint32_t got = 0;
    g_ft.FT_Read(g_handle, bytes, queued < sizeof bytes ? queued : sizeof bytes, &got);
    for (std::uint32_t i = 0; i < got; ++i) {
      if (decoder.Feed(bytes[i]) != zx::link::FrameDecoder::Result::kGood) continue;
      if (decoder.length() >= 3 && body[0] == zx::MsgTouch) SendMessageW(g_window, kMsgTouch, body[1], body[2]);
      decoder.Reset();
    }
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  if (!LoadDriver()) return std::fprintf(stderr, "zx-touch-baseline: no FTD2XX.dll beside it\n"), 2;
  char description[] = "Zarvex adapter";
  // The adapter may be attached a moment after the start.
  for (int i = 0; i < 3000; ++i) {
    if (g_ft.FT_OpenEx(description, zx::d2xx::kOpenByDescription, &g_handle) == zx::d2xx::kOk) break;
    g_handle = nullptr;
    Sleep(10);
  }
  if (!g_handle) return std::fprintf(stderr, "zx-touch-baseline: the adapter did not open\n"), 2;
  g_ft.FT_SetBaudRate(g_handle, 19200);
  g_ft.FT_SetTimeouts(g_handle, 100, 100);

  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = L"ZxTouchBaseline";
  RegisterClassW(&wc);
  g_window = CreateWindowW(wc.lpszClassName, L"zx-touch-baseline", 0, 0, 0, 0, 0, nullptr, nullptr, instance,
                           nullptr);
  if (!g_window) return 2;
  CloseHandle(CreateThread(nullptr, 0, Poll, nullptr, 0, nullptr));
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  g_ft.FT_Close(g_handle);
  return 0;
}
