// The system calls the framework resolves at run time, each list in one place.
//
// UxTheme.dll is no KnownDLL: a static import of it would be looked up beside
// the program first, so it is loaded from the system folder only. user32's
// calls below are newer than the oldest Windows the program starts on
// (RegisterSuspendResumeNotification from Windows 8 on). A function the system
// lacks is null; every caller tests the pointer.
#pragma once

#include <windows.h>
#include <uxtheme.h>

namespace fw::win32 {

// V(name, result, parameters)
#define ZX_UXTHEME_FUNCTIONS(V)                   \
  V(IsAppThemed, BOOL, (void))                    \
  V(OpenThemeData, HTHEME, (HWND, LPCWSTR))       \
  V(CloseThemeData, HRESULT, (HTHEME))            \
  V(DrawThemeBackground, HRESULT, (HTHEME, HDC, int, int, const RECT*, const RECT*))

#define ZX_USER32_FUNCTIONS(V)                                          \
  V(ChangeWindowMessageFilterEx, BOOL, (HWND, UINT, DWORD, void*))     \
  V(RegisterSuspendResumeNotification, void*, (HANDLE, DWORD))         \
  V(UnregisterSuspendResumeNotification, BOOL, (void*))

struct SystemCalls {
#define ZX_SYSTEM_MEMBER(name, result, params) result(WINAPI* name) params = nullptr;
  ZX_UXTHEME_FUNCTIONS(ZX_SYSTEM_MEMBER)
  ZX_USER32_FUNCTIONS(ZX_SYSTEM_MEMBER)
#undef ZX_SYSTEM_MEMBER
};

// Loaded on first use and kept for the life of the process.
const SystemCalls& System();

// Whether the user's visual style is in force for this program.
bool Themed();

}  // namespace fw::win32
