// zx-probe entry, the window commands and the helpers the other commands share.
//
//   list-windows                         every top-level window
//   find-window CLASS CAPTION [SECONDS]  waits up to SECONDS (default 0) for it to
//                                        exist, shown or hidden; a shown one first
//   wait-shown CLASS CAPTION SECONDS     waits up to SECONDS for a shown one
//   wait-gone CLASS CAPTION SECONDS      waits until no visible such window is left
//   close-window CLASS CAPTION           WM_CLOSE to the first visible match
//   children CLASS CAPTION               the child windows' classes and texts
//   click CAPTION [CLASS]                clicks the visible BUTTON with CAPTION inside
//                                        the visible window of CLASS (default TForm1)
//   press CAPTION [CLASS]                the same button pressed by BM_CLICK: for a
//                                        button the layout leaves partly hidden
//   watch-input [SECONDS], scan-codes VK...  see probe_input.cpp
//   tray ITEM / tray-icons / tray-watch  see probe_tray.cpp
//   screenshot FILE.png [CLASS CAPTION]  see probe_png.cpp
//   reg-query KEY / reg-set KEY ...      see probe_reg.cpp
//   tabs, click-child, keys, show-window, controls   see probe_controls.cpp
//   client                               see probe_client.cpp
//   window, activate                     see probe_window.cpp
//   pixels, wait-pixel, key, select-tab  see probe_screen.cpp
//   tray-remove, taskbar-created, tray-tips, work-area, move-window,
//   send-message                         see probe_shell.cpp
//   process-stats                        see probe_process.cpp
//   program-window, window-state         see probe_program.cpp
// CLASS or CAPTION "-" stands for "any".
#include "tests/e2e/win/probe.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdarg>
#include <cstdio>

namespace probe {

void Out(const char* fmt, ...) {
  char line[4096];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  fputs(line, stdout);
  fputc('\n', stdout);
  fflush(stdout);
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

double NowMs() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

void ClickAt(int x, int y, bool right) {
  SetCursorPos(x, y);
  const int w = GetSystemMetrics(SM_CXSCREEN);
  const int h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in[3] = {};
  for (INPUT& i : in) i.type = INPUT_MOUSE;
  // A move first, so the window under the cursor sees the pointer arrive as it
  // would with a real mouse, then the press and release at the same spot.
  in[0].mi.dx = static_cast<LONG>((x * 65535LL) / (w > 1 ? w - 1 : 1));
  in[0].mi.dy = static_cast<LONG>((y * 65535LL) / (h > 1 ? h - 1 : 1));
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
  in[2].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
  SendInput(1, &in[0], sizeof(INPUT));
  Sleep(50);
  SendInput(1, &in[1], sizeof(INPUT));
  Sleep(50);
  SendInput(1, &in[2], sizeof(INPUT));
}

std::wstring WindowText(HWND hwnd) {
  wchar_t buf[1024] = {};
  GetWindowTextW(hwnd, buf, 1024);
  return buf;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t buf[256] = {};
  GetClassNameW(hwnd, buf, 256);
  return buf;
}

std::wstring PlainText(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text)
    if (c != L'&') out += c;
  return out;
}

namespace {

struct Search {
  std::wstring cls, caption;
  std::vector<HWND> visible, hidden;
};

BOOL CALLBACK CollectTop(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  if (!s->cls.empty() && ClassOf(hwnd) != s->cls) return TRUE;
  if (!s->caption.empty() && WindowText(hwnd) != s->caption) return TRUE;
  (IsWindowVisible(hwnd) ? s->visible : s->hidden).push_back(hwnd);
  return TRUE;
}

}  // namespace

std::vector<HWND> FindTopWindows(const std::wstring& cls, const std::wstring& caption) {
  Search s{cls == L"-" ? L"" : cls, caption == L"-" ? L"" : caption, {}, {}};
  EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&s));
  s.visible.insert(s.visible.end(), s.hidden.begin(), s.hidden.end());
  return s.visible;
}

void PrintWindowLine(const char* tag, HWND hwnd) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  RECT r{};
  GetWindowRect(hwnd, &r);
  Out("%s\t0x%llx\t%lu\t%d\t%ld,%ld,%ld,%ld\t%s\t%s", tag,
      static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hwnd)), pid,
      IsWindowVisible(hwnd) ? 1 : 0, r.left, r.top, r.right, r.bottom,
      Utf8(ClassOf(hwnd)).c_str(), Utf8(WindowText(hwnd)).c_str());
}

void ClickControl(HWND top, HWND control, const char* tag) {
  if (!Activate(top)) Out("warning\tcould not activate the window");
  RECT r{};
  GetWindowRect(control, &r);
  PrintWindowLine(tag, control);
  ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  Out("clicked");
}

bool Activate(HWND hwnd) {
  // Bounded by time: a loaded machine gets the same 2 s, not the same tries.
  for (const double deadline = NowMs() + 2000; NowMs() < deadline;) {
    if (GetForegroundWindow() == hwnd) return true;
    // Joining the foreground thread's input lets a background process take
    // the foreground, as the shell would for a user's click.
    const DWORD self = GetCurrentThreadId();
    const DWORD fg = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    if (fg != 0 && fg != self) AttachThreadInput(self, fg, TRUE);
    SetForegroundWindow(hwnd);
    BringWindowToTop(hwnd);
    if (fg != 0 && fg != self) AttachThreadInput(self, fg, FALSE);
    Sleep(50);
  }
  return GetForegroundWindow() == hwnd;
}

namespace {

double Seconds(const std::vector<std::wstring>& a, size_t i, double fallback) {
  return a.size() > i ? _wtof(a[i].c_str()) : fallback;
}

int ListWindows() {
  for (HWND h : FindTopWindows(L"", L"")) PrintWindowLine("window", h);
  return 0;
}

// Returns the first match as soon as there is one (`shown`: a visible one).
int FindWindowUntil(const std::vector<std::wstring>& a, bool shown, const char* usage) {
  if (a.size() < 2) return Out("error\tusage: %s", usage), 2;
  const double deadline = NowMs() + Seconds(a, 2, 0) * 1000;
  for (;;) {
    auto found = FindTopWindows(a[0], a[1]);
    if (!found.empty() && (!shown || IsWindowVisible(found[0]))) {
      PrintWindowLine("window", found[0]);
      return 0;
    }
    if (NowMs() >= deadline) {
      if (!found.empty()) PrintWindowLine("hidden", found[0]);
      return Out("none"), 1;
    }
    Sleep(50);
  }
}

int FindWindowCmd(const std::vector<std::wstring>& a) {
  return FindWindowUntil(a, false, "find-window CLASS CAPTION [SECONDS]");
}

int WaitShown(const std::vector<std::wstring>& a) {
  if (a.size() < 3) return Out("error\tusage: wait-shown CLASS CAPTION SECONDS"), 2;
  return FindWindowUntil(a, true, "wait-shown CLASS CAPTION SECONDS");
}

int WaitGone(const std::vector<std::wstring>& a) {
  if (a.size() < 3) return Out("error\tusage: wait-gone CLASS CAPTION SECONDS"), 2;
  const double deadline = NowMs() + Seconds(a, 2, 0) * 1000;
  for (;;) {
    auto found = FindTopWindows(a[0], a[1]);
    if (found.empty() || !IsWindowVisible(found[0])) return Out("gone"), 0;
    if (NowMs() >= deadline) {
      PrintWindowLine("window", found[0]);
      return 1;
    }
    Sleep(50);
  }
}

int CloseWindowCmd(const std::vector<std::wstring>& a) {
  if (a.size() < 2) return Out("error\tusage: close-window CLASS CAPTION"), 2;
  auto found = FindTopWindows(a[0], a[1]);
  if (found.empty()) return Out("none"), 1;
  PrintWindowLine("closing", found[0]);
  PostMessageW(found[0], WM_CLOSE, 0, 0);
  return 0;
}

BOOL CALLBACK PrintChild(HWND hwnd, LPARAM) {
  PrintWindowLine("child", hwnd);
  return TRUE;
}

int Children(const std::vector<std::wstring>& a) {
  if (a.size() < 2) return Out("error\tusage: children CLASS CAPTION"), 2;
  auto found = FindTopWindows(a[0], a[1]);
  if (found.empty()) return Out("none"), 1;
  PrintWindowLine("window", found[0]);
  EnumChildWindows(found[0], PrintChild, 0);
  return 0;
}

struct ButtonSearch {
  std::wstring caption;
  HWND found = nullptr;
};

BOOL CALLBACK FindButton(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<ButtonSearch*>(lp);
  // Two tabs may carry buttons of the same caption: only the shown one counts.
  if (_wcsicmp(ClassOf(hwnd).c_str(), L"Button") == 0 && IsWindowVisible(hwnd) &&
      PlainText(WindowText(hwnd)) == s->caption) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

int Click(const std::vector<std::wstring>& a, bool by_message) {
  if (a.empty()) return Out("error\tusage: click CAPTION [CLASS]"), 2;
  const std::wstring cls = a.size() > 1 ? a[1] : L"TForm1";
  HWND top = nullptr;
  ButtonSearch s{PlainText(a[0])};
  // The window may still be on its way up; look for 5 s.
  for (const double deadline = NowMs() + 5000; !s.found && NowMs() < deadline;) {
    for (HWND h : FindTopWindows(cls, L"-")) {
      if (!IsWindowVisible(h)) continue;
      EnumChildWindows(h, FindButton, reinterpret_cast<LPARAM>(&s));
      if (s.found) {
        top = h;
        break;
      }
    }
    if (!s.found) Sleep(50);
  }
  if (!s.found) return Out("none\tno visible button with that caption"), 1;
  if (!by_message) {
    ClickControl(top, s.found, "button");
    return 0;
  }
  if (!Activate(top)) Out("warning\tcould not activate the window");
  PrintWindowLine("button", s.found);
  SendMessageW(s.found, BM_CLICK, 0, 0);
  Out("clicked");
  return 0;
}

}  // namespace
}  // namespace probe

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  std::vector<std::wstring> args;
  // CommandLineToArgvW sees the command line as the system passed it, so
  // Russian captions arrive whole whatever the C runtime's code page is.
  int n = 0;
  if (wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n)) {
    for (int i = 1; i < n; ++i) args.emplace_back(w[i]);
    LocalFree(w);
  } else {
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  }
  if (args.empty()) {
    probe::Out("error\tusage: zx-probe COMMAND ARGS...");
    return 2;
  }
  const std::wstring cmd = args[0];
  args.erase(args.begin());
  using namespace probe;
  if (cmd == L"list-windows") return ListWindows();
  if (cmd == L"find-window") return FindWindowCmd(args);
  if (cmd == L"wait-shown") return WaitShown(args);
  if (cmd == L"wait-gone") return WaitGone(args);
  if (cmd == L"close-window") return CloseWindowCmd(args);
  if (cmd == L"children") return Children(args);
  if (cmd == L"click") return Click(args, false);
  if (cmd == L"press") return Click(args, true);
  if (cmd == L"watch-input") return WatchInput(args);
  if (cmd == L"scan-codes") return ScanCodes(args);
  if (cmd == L"tray") return Tray(args);
  if (cmd == L"tray-icons") return TrayIcons(args);
  if (cmd == L"tray-watch") return TrayWatch(args);
  if (cmd == L"screenshot") return Screenshot(args);
  if (cmd == L"reg-query") return RegQuery(args);
  if (cmd == L"reg-set") return RegSet(args);
  bool known = false;
  const int status = ControlCommand(cmd, args, &known);
  if (known) return status;
  const int shell_status = ShellCommand(cmd, args, &known);
  if (known) return shell_status;
  const int program_status = ProgramCommand(cmd, args, &known);
  if (known) return program_status;
  if (cmd == L"client") return Client(args);
  if (cmd == L"window") return Window(args);
  if (cmd == L"activate") return ActivateCmd(args);
  if (cmd == L"pixels") return Pixels(args);
  if (cmd == L"wait-pixel") return WaitPixel(args);
  if (cmd == L"select-tab") return SelectTab(args);
  if (cmd == L"key") return Key(args);
  if (cmd == L"process-stats") return ProcessStats(args);
  Out("error\tunknown command %s", Utf8(cmd).c_str());
  return 2;
}
