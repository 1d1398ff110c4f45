// zx-probe-hook.dll: answers "which items has this popup menu, and where?" from
// inside the process that owns the menu. Menu handles belong to their process
// under Wine, so the probe cannot read another program's menu itself; it hooks
// the menu window's thread with this DLL and sends the window a query message.
// The answer goes into the shared memory the probe created, one line per item:
//   <caption> TAB <left> <top> <right> <bottom> LF   (screen coordinates)
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/e2e/win/probe_menu.h"

namespace {

void Answer(HWND menu_window) {
  HANDLE map = OpenFileMappingW(FILE_MAP_WRITE, FALSE, probe::kMenuMapName);
  if (!map) return;
  auto* out = static_cast<wchar_t*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, probe::kMenuMapBytes));
  if (out) {
    std::wstring text;
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menu_window, probe::kGetMenu, 0, 0));
    const int count = menu ? GetMenuItemCount(menu) : -1;
    for (int i = 0; i < count; ++i) {
      wchar_t caption[256] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), caption, 256, MF_BYPOSITION);
      RECT r{};
      if (!GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &r))
        GetMenuItemRect(menu_window, menu, static_cast<UINT>(i), &r);
      wchar_t rect[96];
      swprintf(rect, 96, L"\t%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
      text += caption;
      text += rect;
    }
    if (count < 0) text = L"!no menu\n";
    const size_t room = probe::kMenuMapBytes / sizeof(wchar_t) - 1;
    if (text.size() > room) text.resize(room);
    memcpy(out, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    UnmapViewOfFile(out);
  }
  CloseHandle(map);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeMenuHook(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION) {
    static const UINT query = RegisterWindowMessageW(probe::kMenuQuery);
    const auto* c = reinterpret_cast<const CWPSTRUCT*>(lp);
    if (c->message == query) Answer(c->hwnd);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}
