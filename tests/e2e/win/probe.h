// zx-probe: a small Windows console tool that the native end-to-end tests run
// under Wine beside the program. It watches injected input, finds and clicks
// windows and menu items as a user would, reads and seeds the registry, and
// takes screenshots, and plays a client program of the main window. Every fact goes to stdout as one line, fields separated
// by tabs where a field may hold blanks, so the native side can parse it
// without guessing. Exit status 0 on success, 1 for "not found", 2 for errors.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace probe {

// One line to stdout, flushed at once: the tests wait for lines as they come.
void Out(const char* fmt, ...);
std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& text);

// Milliseconds on a steady clock (the performance counter).
double NowMs();

// Clicks with the left button at screen position (x, y) as a user would:
// cursor there, then a down and an up through SendInput.
void ClickAt(int x, int y, bool right = false);

// Top-level windows of `cls` (empty: any) whose caption equals `caption`
// (empty: any), visible ones first.
std::vector<HWND> FindTopWindows(const std::wstring& cls, const std::wstring& caption);
// Window text without the '&' accelerator marks.
std::wstring PlainText(const std::wstring& text);
std::wstring WindowText(HWND hwnd);
std::wstring ClassOf(HWND hwnd);
// "window <hwnd> <pid> <visible> <class> <caption>" for one window.
void PrintWindowLine(const char* tag, HWND hwnd);
// Brings a top-level window to the front; true once it is the foreground window.
bool Activate(HWND hwnd);
// Activates `top`, then clicks the middle of `control` in it; prints the
// control's line under `tag` and "clicked".
void ClickControl(HWND top, HWND control, const char* tag);
// The first tab control inside `top`, or null.
HWND TabControlOf(HWND top);

int WatchInput(const std::vector<std::wstring>& args);
int ScanCodes(const std::vector<std::wstring>& args);
int Screenshot(const std::vector<std::wstring>& args);
int Tray(const std::vector<std::wstring>& args);
int TrayIcons(const std::vector<std::wstring>& args);
int TrayWatch(const std::vector<std::wstring>& args);
int RegQuery(const std::vector<std::wstring>& args);
int RegSet(const std::vector<std::wstring>& args);
// tabs, click-child, keys, show-window, controls (probe_controls.cpp); `known`
// is false for any other command.
int ControlCommand(const std::wstring& cmd, const std::vector<std::wstring>& args, bool* known);
// tray-remove, taskbar-created, tray-tips, work-area, move-window, send-message
// (probe_shell.cpp); `known` is false for any other command.
int ShellCommand(const std::wstring& cmd, const std::vector<std::wstring>& args, bool* known);
// program-window, window-state (probe_program.cpp); `known` is false for any
// other command.
int ProgramCommand(const std::wstring& cmd, const std::vector<std::wstring>& args, bool* known);
int Client(const std::vector<std::wstring>& args);
int Window(const std::vector<std::wstring>& args);
int ActivateCmd(const std::vector<std::wstring>& args);
int Pixels(const std::vector<std::wstring>& args);
int WaitPixel(const std::vector<std::wstring>& args);
int SelectTab(const std::vector<std::wstring>& args);
int Key(const std::vector<std::wstring>& args);
int ProcessStats(const std::vector<std::wstring>& args);

}  // namespace probe
