// Commands on another program's controls, done as a user or another program
// would do them:
//   tabs CLASS [INDEX]            the tab control's tabs of the visible window of
//                                 CLASS: "tab <i> <selected> <l,t,r,b> <text>"
//                                 per tab (screen pixels); with INDEX, clicks it
//   click-child CLASS CHILD N     clicks the middle of the N-th (from 0) visible
//                                 child window of class CHILD
//   keys VK [VK ...]              presses the keys (hex or decimal virtual-key
//                                 codes) in order and releases them in reverse,
//                                 as real key events
//   show-window CLASS CAPTION CMD ShowWindow(CMD) on the first window that matches
//   controls CLASS                every child: "control <class> <visible>
//                                 <enabled> <checked> <l,t,r,b> <text> <kind>",
//                                 kind a BUTTON's push, check, radio or group
//                                 and "-" for the other classes
// A tab control's items live in the program's memory: they are read through a
// buffer allocated in its process, as accessibility tools do.
#include "tests/e2e/win/probe.h"

#include <commctrl.h>

#include <cwchar>

namespace probe {
namespace {

HWND VisibleTop(const std::wstring& cls) {
  for (int i = 0; i < 100; ++i) {
    for (HWND h : FindTopWindows(cls, L"-")) {
      if (IsWindowVisible(h)) return h;
    }
    Sleep(50);
  }
  return nullptr;
}

struct ChildSearch {
  std::wstring cls;
  int wanted;
  int seen = 0;
  HWND found = nullptr;
};

BOOL CALLBACK FindNthChild(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<ChildSearch*>(lp);
  if (_wcsicmp(ClassOf(hwnd).c_str(), s->cls.c_str()) != 0 || !IsWindowVisible(hwnd)) return TRUE;
  if (s->seen++ == s->wanted) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// Memory in another process, freed when it goes out of scope.
class RemoteBuffer {
 public:
  RemoteBuffer(HANDLE process, size_t size)
      : process_(process), at_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}
  ~RemoteBuffer() {
    if (at_) VirtualFreeEx(process_, at_, 0, MEM_RELEASE);
  }
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;
  char* at() const { return static_cast<char*>(at_); }
  bool Write(size_t offset, const void* data, size_t size) {
    return WriteProcessMemory(process_, at() + offset, data, size, nullptr) != 0;
  }
  bool Read(size_t offset, void* data, size_t size) {
    return ReadProcessMemory(process_, at() + offset, data, size, nullptr) != 0;
  }

 private:
  HANDLE process_;
  void* at_;
};

int Tabs(const std::vector<std::wstring>& a) {
  if (a.empty()) return Out("error\tusage: tabs CLASS [INDEX]"), 2;
  HWND top = VisibleTop(a[0]);
  HWND tab = top ? TabControlOf(top) : nullptr;
  if (!tab) return Out("none\tno tab control in a visible window of that class"), 1;
  DWORD pid = 0;
  GetWindowThreadProcessId(tab, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return Out("error\tOpenProcess failed: %lu", GetLastError()), 2;
  constexpr size_t kTextChars = 256;
  RemoteBuffer remote(process, sizeof(TCITEMW) + sizeof(RECT) + kTextChars * sizeof(wchar_t));
  const size_t rect_at = sizeof(TCITEMW);
  const size_t text_at = rect_at + sizeof(RECT);
  const int count = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
  const int selected = static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0));
  std::vector<RECT> rects;
  for (int i = 0; i < count && remote.at(); ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = reinterpret_cast<wchar_t*>(remote.at() + text_at);
    item.cchTextMax = kTextChars;
    wchar_t text[kTextChars] = {};
    RECT r{};
    remote.Write(0, &item, sizeof item);
    SendMessageW(tab, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(remote.at()));
    remote.Read(text_at, text, sizeof text);
    SendMessageW(tab, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(remote.at() + rect_at));
    remote.Read(rect_at, &r, sizeof r);
    MapWindowPoints(tab, nullptr, reinterpret_cast<POINT*>(&r), 2);
    rects.push_back(r);
    text[kTextChars - 1] = 0;
    Out("tab\t%d\t%d\t%ld,%ld,%ld,%ld\t%s", i, i == selected ? 1 : 0, r.left, r.top, r.right, r.bottom,
        Utf8(text).c_str());
  }
  CloseHandle(process);
  if (a.size() < 2) return 0;
  const int index = _wtoi(a[1].c_str());
  if (index < 0 || index >= static_cast<int>(rects.size())) return Out("none\tno such tab"), 1;
  if (!Activate(top)) Out("warning\tcould not activate the window");
  const RECT& r = rects[static_cast<size_t>(index)];
  ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  Out("clicked");
  return 0;
}

int ClickChild(const std::vector<std::wstring>& a) {
  if (a.size() < 3) return Out("error\tusage: click-child CLASS CHILD N"), 2;
  HWND top = VisibleTop(a[0]);
  if (!top) return Out("none\tno visible window of that class"), 1;
  ChildSearch s{a[1], _wtoi(a[2].c_str())};
  EnumChildWindows(top, FindNthChild, reinterpret_cast<LPARAM>(&s));
  if (!s.found) return Out("none\tno such visible child"), 1;
  ClickControl(top, s.found, "child");
  return 0;
}

int Keys(const std::vector<std::wstring>& a) {
  if (a.empty()) return Out("error\tusage: keys VK [VK ...]"), 2;
  std::vector<WORD> keys;
  for (const std::wstring& k : a) keys.push_back(static_cast<WORD>(wcstoul(k.c_str(), nullptr, 0)));
  const auto send = [](WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof in);
    Sleep(30);
  };
  for (WORD k : keys) send(k, false);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) send(*it, true);
  Out("pressed");
  return 0;
}

int ShowWindowCmd(const std::vector<std::wstring>& a) {
  if (a.size() < 3) return Out("error\tusage: show-window CLASS CAPTION CMD"), 2;
  auto found = FindTopWindows(a[0], a[1]);
  if (found.empty()) return Out("none"), 1;
  ShowWindow(found[0], _wtoi(a[2].c_str()));
  PrintWindowLine("window", found[0]);
  return 0;
}

// An edit keeps its text itself: another process reads it by WM_GETTEXT, not
// from the window's title as GetWindowText does.
std::wstring ContentOf(HWND hwnd) {
  wchar_t text[1024] = {};
  DWORD_PTR got = 0;
  SendMessageTimeoutW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &got);
  text[1023] = 0;
  return text;
}

const char* ButtonKind(HWND hwnd) {
  switch (GetWindowLongW(hwnd, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: return "check";
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return "radio";
    case BS_GROUPBOX: return "group";
    default: return "push";
  }
}

BOOL CALLBACK PrintControl(HWND hwnd, LPARAM) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  const bool button = _wcsicmp(ClassOf(hwnd).c_str(), L"Button") == 0;
  const LRESULT checked = button ? SendMessageW(hwnd, BM_GETCHECK, 0, 0) : 0;
  Out("control\t%s\t%d\t%d\t%d\t%ld,%ld,%ld,%ld\t%s\t%s", Utf8(ClassOf(hwnd)).c_str(), IsWindowVisible(hwnd) ? 1 : 0,
      IsWindowEnabled(hwnd) ? 1 : 0, checked == BST_CHECKED ? 1 : 0, r.left, r.top, r.right, r.bottom,
      Utf8(ContentOf(hwnd)).c_str(), button ? ButtonKind(hwnd) : "-");
  return TRUE;
}

int Controls(const std::vector<std::wstring>& a) {
  if (a.empty()) return Out("error\tusage: controls CLASS"), 2;
  auto found = FindTopWindows(a[0], L"-");
  if (found.empty()) return Out("none"), 1;
  PrintWindowLine("window", found[0]);
  HWND focus = nullptr;
  DWORD pid = 0;
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(found[0], &pid), &gui)) focus = gui.hwndFocus;
  EnumChildWindows(found[0], PrintControl, 0);
  if (focus) PrintWindowLine("focus", focus);
  return 0;
}

BOOL CALLBACK FindTab(HWND hwnd, LPARAM lp) {
  if (_wcsicmp(ClassOf(hwnd).c_str(), WC_TABCONTROLW) != 0) return TRUE;
  *reinterpret_cast<HWND*>(lp) = hwnd;
  return FALSE;
}

}  // namespace

HWND TabControlOf(HWND top) {
  HWND tab = nullptr;
  EnumChildWindows(top, FindTab, reinterpret_cast<LPARAM>(&tab));
  return tab;
}

int ControlCommand(const std::wstring& cmd, const std::vector<std::wstring>& args, bool* known) {
  *known = true;
  if (cmd == L"tabs") return Tabs(args);
  if (cmd == L"click-child") return ClickChild(args);
  if (cmd == L"keys") return Keys(args);
  if (cmd == L"show-window") return ShowWindowCmd(args);
  if (cmd == L"controls") return Controls(args);
  *known = false;
  return 2;
}

}  // namespace probe
