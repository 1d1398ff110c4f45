// Commands for what a window shows and for its tabs:
//   pixels X Y [X Y ...]           "pixel <x> <y> <RRGGBB>" per screen point
//   wait-pixel X Y RRGGBB SECONDS  waits until the screen point has that colour
//   key VK                         presses and releases virtual key VK (decimal)
//                                  through SendInput, for the foreground window
//   select-tab INDEX [CLASS]       selects tab INDEX of the tab control in the
//                                  visible window of CLASS (default TForm1), as
//                                  a click on the tab would, notifications included
//                                  (tabs drawn as buttons: TCM_SETCURSEL, no
//                                  notification)
#include "tests/e2e/win/probe.h"

#include <commctrl.h>

#include <cstdlib>

namespace probe {

namespace {

unsigned ScreenColor(int x, int y) {
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

}  // namespace

int Pixels(const std::vector<std::wstring>& a) {
  if (a.size() < 2 || a.size() % 2 != 0) return Out("error\tusage: pixels X Y [X Y ...]"), 2;
  for (size_t i = 0; i + 1 < a.size(); i += 2) {
    const int x = _wtoi(a[i].c_str()), y = _wtoi(a[i + 1].c_str());
    Out("pixel\t%d\t%d\t%06X", x, y, ScreenColor(x, y));
  }
  return 0;
}

int WaitPixel(const std::vector<std::wstring>& a) {
  if (a.size() < 4) return Out("error\tusage: wait-pixel X Y RRGGBB SECONDS"), 2;
  const int x = _wtoi(a[0].c_str()), y = _wtoi(a[1].c_str());
  const unsigned want = static_cast<unsigned>(wcstoul(a[2].c_str(), nullptr, 16));
  const double deadline = NowMs() + _wtof(a[3].c_str()) * 1000;
  for (;;) {
    const unsigned c = ScreenColor(x, y);
    if (c == want || NowMs() >= deadline) {
      Out("pixel\t%d\t%d\t%06X", x, y, c);
      return c == want ? 0 : 1;
    }
    Sleep(50);
  }
}

int Key(const std::vector<std::wstring>& a) {
  if (a.empty()) return Out("error\tusage: key VK"), 2;
  INPUT in[2] = {};
  for (INPUT& i : in) {
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = static_cast<WORD>(_wtoi(a[0].c_str()));
  }
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
  Out("key\t%u", in[0].ki.wVk);
  return 0;
}

int SelectTab(const std::vector<std::wstring>& a) {
  if (a.empty()) return Out("error\tusage: select-tab INDEX [CLASS]"), 2;
  const std::wstring cls = a.size() > 1 ? a[1] : L"TForm1";
  for (HWND top : FindTopWindows(cls, L"-")) {
    if (!IsWindowVisible(top)) continue;
    HWND tab = TabControlOf(top);
    if (!tab) continue;
    // Moving the focus to a tab selects it and tells the parent, as a click does;
    // tabs drawn as buttons only take the focus, and are chosen as another
    // program chooses one.
    const int index = _wtoi(a[0].c_str());
    SendMessageW(tab, TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0);
    if (SendMessageW(tab, TCM_GETCURSEL, 0, 0) != index) SendMessageW(tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    const int selected = static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0));
    Out("tab\t%d", selected);
    return selected == index ? 0 : 1;
  }
  return Out("none\tno visible window with a tab control"), 1;
}

}  // namespace probe
