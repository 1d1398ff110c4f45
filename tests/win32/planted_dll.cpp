// A stand-in for a system DLL that someone left beside the program (built as
// zx-planted-uxtheme.dll, planted as UxTheme.dll). Loading it leaves a mark:
// a file named after the DLL with ".loaded" added, in the DLL's own folder. It
// offers the theme functions the program draws with, as do-nothing versions,
// so that a static import of them would load it and let the program start.
#include <windows.h>

#include <string>

namespace {

void LeaveMark(HMODULE self) {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  const std::wstring mark = std::wstring(path) + L".loaded";
  HANDLE file = CreateFileW(mark.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) LeaveMark(instance);
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI IsAppThemed() { return FALSE; }
__declspec(dllexport) HANDLE WINAPI OpenThemeData(HWND, LPCWSTR) { return nullptr; }
__declspec(dllexport) HRESULT WINAPI CloseThemeData(HANDLE) { return S_OK; }
__declspec(dllexport) HRESULT WINAPI DrawThemeBackground(HANDLE, HDC, int, int, const RECT*, const RECT*) {
  return E_NOTIMPL;
}

}  // extern "C"
