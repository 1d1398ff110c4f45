// tray-icons [SECONDS [COLOUR]]: the icons in the tray, one line each,
// "icon <x> <y> <colour> <r,g,b>", once there is one (and, with COLOUR, once
// the first one is of that colour: green, yellow, red, other) or SECONDS
// (default 0) have passed; exit 1 when that did not happen.
//
// tray ITEM: opens a tray icon's menu by a real click on the icon in the
// "Wine System Tray" window and clicks the menu item whose caption is ITEM.
// Prints "icon <x> <y>", "menu <hwnd>", "item <index> <rect>", then "picked".
// The menu's items are read inside the program's own process (probe_hook.cpp).
//
// tray-watch EXE [SECONDS]: starts EXE (in its own folder) and counts the
// tray's icons by their pixels every few milliseconds until it has ended and
// half a second more (at most SECONDS, default 30). Prints "start <icons>",
// then "seen <most icons> <samples>" and "exit <status>"; exit 1 when EXE did
// not end in time or no tray was there.
//
// Where the tray draws its icons is Wine's business (the layout has changed
// between versions), so the icon is found by its pixels: every column of the
// tray's client area that differs from the background belongs to an icon.
#include <algorithm>
#include <map>

#include "tests/e2e/win/probe.h"
#include "tests/e2e/win/probe_menu.h"

namespace probe {
namespace {

struct MenuItem {
  std::wstring caption;
  RECT rect;
};

// Asks the hook DLL, loaded into the menu's own thread, for the items.
bool ReadMenu(HWND menu, std::vector<MenuItem>* items, std::string* why) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dll = path;
  dll = dll.substr(0, dll.find_last_of(L"\\/") + 1) + L"zx-probe-hook.dll";
  HMODULE module = LoadLibraryW(dll.c_str());
  // Through void*: FARPROC and HOOKPROC differ in their parameters.
  auto proc = module ? reinterpret_cast<HOOKPROC>(
                           reinterpret_cast<void*>(GetProcAddress(module, "ProbeMenuHook")))
                     : nullptr;
  if (!proc) return *why = "cannot load zx-probe-hook.dll beside the probe", false;
  HANDLE map = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kMenuMapBytes,
                                  kMenuMapName);
  auto* view = map ? static_cast<wchar_t*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, kMenuMapBytes))
                   : nullptr;
  if (!view) return *why = "cannot create the shared memory", false;
  view[0] = 0;
  const DWORD thread = GetWindowThreadProcessId(menu, nullptr);
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, proc, module, thread);
  if (!hook) return *why = "SetWindowsHookEx failed: " + std::to_string(GetLastError()), false;
  DWORD_PTR result = 0;
  SendMessageTimeoutW(menu, RegisterWindowMessageW(kMenuQuery), 0, 0, SMTO_ABORTIFHUNG, 5000,
                      &result);
  UnhookWindowsHookEx(hook);
  std::wstring text = view;
  UnmapViewOfFile(view);
  CloseHandle(map);
  if (text.empty()) return *why = "the menu's thread did not answer", false;
  if (text[0] == L'!') return *why = Utf8(text.substr(1)), false;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t nl = text.find(L'\n', pos);
    const std::wstring line = text.substr(pos, nl - pos);
    pos = nl == std::wstring::npos ? text.size() : nl + 1;
    const size_t tab = line.find(L'\t');
    if (tab == std::wstring::npos) continue;
    MenuItem item{line.substr(0, tab), {}};
    swscanf(line.c_str() + tab + 1, L"%ld %ld %ld %ld", &item.rect.left, &item.rect.top,
            &item.rect.right, &item.rect.bottom);
    items->push_back(item);
  }
  return true;
}

HWND TrayWindow() {
  for (HWND h : FindTopWindows(L"-", L"Wine System Tray"))
    if (IsWindowVisible(h)) return h;
  for (HWND h : FindTopWindows(L"Shell_TrayWnd", L"-"))
    if (IsWindowVisible(h)) return h;
  return nullptr;
}

struct Blob {
  int left, right, top, bottom;
  double r = 0, g = 0, b = 0;  // sums over the icon's pixels, then means
  int pixels = 0;
};

// Names the tray's status colours by their channels; the shading of the ball
// changes the brightness, not which channels lead.
const char* ColourName(const Blob& b) {
  const double hi = std::max({b.r, b.g, b.b});
  if (hi < 60) return "other";
  const bool r = b.r > hi * 0.6, g = b.g > hi * 0.6, bl = b.b > hi * 0.6;
  if (g && !r && !bl) return "green";
  if (r && g && !bl) return "yellow";
  if (r && !g && !bl) return "red";
  return "other";
}

// Icons in the tray's client area, left to right, in screen coordinates.
std::vector<Blob> FindIcons(HWND tray) {
  RECT rc{};
  GetClientRect(tray, &rc);
  POINT origin{0, 0};
  ClientToScreen(tray, &origin);
  const int w = rc.right, h = rc.bottom;
  std::vector<Blob> blobs;
  if (w <= 0 || h <= 0) return blobs;
  // The tray must not be covered by the program's own window while we look.
  SetWindowPos(tray, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  UpdateWindow(tray);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, w, h, screen, origin.x, origin.y, SRCCOPY);
  GdiFlush();
  const auto* px = static_cast<const DWORD*>(bits);
  std::map<DWORD, int> histogram;
  for (int i = 0; i < w * h; ++i) histogram[px[i] & 0xFFFFFF]++;
  const DWORD bg = std::max_element(histogram.begin(), histogram.end(),
                                    [](auto& a, auto& b) { return a.second < b.second; })
                       ->first;
  int gap = 99;
  for (int x = 0; x < w; ++x) {
    int top = -1, bottom = -1;
    double r = 0, g = 0, bl = 0;
    int n = 0;
    for (int y = 0; y < h; ++y)
      if (const DWORD p = px[y * w + x] & 0xFFFFFF; p != bg) {
        if (top < 0) top = y;
        bottom = y;
        r += (p >> 16) & 0xFF;
        g += (p >> 8) & 0xFF;
        bl += p & 0xFF;
        ++n;
      }
    if (top < 0) {
      ++gap;
      continue;
    }
    // Columns closer than a few pixels are one icon with a hole in its picture.
    if (gap > 3 || blobs.empty()) blobs.push_back({x, x, top, bottom});
    Blob& b = blobs.back();
    b.r += r;
    b.g += g;
    b.b += bl;
    b.pixels += n;
    b.right = x;
    b.top = std::min(b.top, top);
    b.bottom = std::max(b.bottom, bottom);
    gap = 0;
  }
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  for (Blob& b : blobs) {
    if (b.pixels > 0) {
      b.r /= b.pixels;
      b.g /= b.pixels;
      b.b /= b.pixels;
    }
    b.left += origin.x;
    b.right += origin.x;
    b.top += origin.y;
    b.bottom += origin.y;
  }
  return blobs;
}

HWND VisibleMenu() {
  for (HWND h : FindTopWindows(L"#32768", L"-"))
    if (IsWindowVisible(h)) return h;
  return nullptr;
}

HWND WaitFor(HWND (*find)(), double ms) {
  const double deadline = NowMs() + ms;
  for (;;) {
    if (HWND h = find()) return h;
    if (NowMs() >= deadline) return nullptr;
    Sleep(30);
  }
}

}  // namespace

int TrayIcons(const std::vector<std::wstring>& args) {
  const double seconds = args.size() > 0 ? _wtof(args[0].c_str()) : 0;
  const std::string want = args.size() > 1 ? Utf8(args[1]) : "";
  const double deadline = NowMs() + seconds * 1000;
  std::vector<Blob> icons;
  for (;;) {
    if (HWND tray = TrayWindow()) icons = FindIcons(tray);
    if (!icons.empty() && (want.empty() || want == ColourName(icons[0]))) break;
    if (NowMs() >= deadline) break;
    Sleep(100);
  }
  for (const Blob& b : icons) {
    Out("icon\t%d\t%d\t%s\t%.0f,%.0f,%.0f", (b.left + b.right) / 2, (b.top + b.bottom) / 2,
        ColourName(b), b.r, b.g, b.b);
  }
  if (icons.empty()) return Out("none\tno icon in the tray"), 1;
  if (!want.empty() && want != ColourName(icons[0])) return Out("none\tthe first icon is not %s", want.c_str()), 1;
  return 0;
}

int Tray(const std::vector<std::wstring>& args) {
  if (args.empty()) return Out("error\tusage: tray ITEM [ICON-INDEX]"), 2;
  const std::wstring want = PlainText(args[0]);
  const size_t index = args.size() > 1 ? static_cast<size_t>(_wtoi(args[1].c_str())) : 0;

  HWND menu = nullptr;
  // A click can be lost while the tray is still being drawn or another
  // window holds the input; try a few times, each with a bounded wait.
  for (int attempt = 0; attempt < 5 && !menu; ++attempt) {
    HWND tray = WaitFor(TrayWindow, 10000);
    if (!tray) return Out("error\tno Wine System Tray window"), 2;
    std::vector<Blob> icons;
    const double deadline = NowMs() + 10000;
    while ((icons = FindIcons(tray)).size() <= index && NowMs() < deadline) Sleep(100);
    if (icons.size() <= index) return Out("error\tno icon %zu in the tray", index), 2;
    const Blob& b = icons[index];
    const int x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;
    Out("icon\t%d\t%d", x, y);
    ClickAt(x, y);
    menu = WaitFor(VisibleMenu, 3000);
  }
  if (!menu) return Out("error\tthe tray menu did not open"), 2;
  Out("menu\t0x%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(menu)));

  std::vector<MenuItem> items;
  std::string why;
  if (!ReadMenu(menu, &items, &why)) return Out("error\t%s", why.c_str()), 2;
  for (size_t i = 0; i < items.size(); ++i) {
    if (PlainText(items[i].caption) != want) continue;
    const RECT& r = items[i].rect;
    Out("item\t%zu\t%ld,%ld,%ld,%ld", i, r.left, r.top, r.right, r.bottom);
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    const double deadline = NowMs() + 3000;
    while (IsWindow(menu) && IsWindowVisible(menu) && NowMs() < deadline) Sleep(30);
    Out("picked");
    return 0;
  }
  for (size_t i = 0; i < items.size(); ++i) Out("has\t%zu\t%s", i, Utf8(items[i].caption).c_str());
  // Leave no menu open behind us: the program would sit in its menu loop.
  keybd_event(VK_ESCAPE, 0, 0, 0);
  keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
  return Out("none\tno such menu item"), 1;
}

int TrayWatch(const std::vector<std::wstring>& args) {
  if (args.empty()) return Out("error\tusage: tray-watch EXE [SECONDS]"), 2;
  const double seconds = args.size() > 1 ? _wtof(args[1].c_str()) : 30;
  HWND tray = TrayWindow();
  if (!tray) return Out("none\tno tray window"), 1;
  const size_t icons_at_start = FindIcons(tray).size();
  Out("start\t%zu", icons_at_start);

  std::wstring folder = args[0];
  folder.erase(folder.find_last_of(L"\\/") + 1);
  std::wstring command = L"\"" + args[0] + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(args[0].c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
    return Out("error\tcannot start %s: %lu", Utf8(args[0]).c_str(), GetLastError()), 2;
  }
  CloseHandle(pi.hThread);
  size_t most = icons_at_start, samples = 0;
  const double deadline = NowMs() + seconds * 1000;
  double ended_at = 0;
  for (;;) {
    const double now = NowMs();
    most = std::max(most, FindIcons(tray).size());
    ++samples;
    if (ended_at == 0 && WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) ended_at = now;
    if (ended_at != 0 && now >= ended_at + 500) break;
    if (now >= deadline) break;
    Sleep(5);
  }
  Out("seen\t%zu\t%zu", most, samples);
  DWORD status = STILL_ACTIVE;
  GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hProcess);
  Out("exit\t%lu", status);
  return ended_at != 0 ? 0 : 1;
}

}  // namespace probe
