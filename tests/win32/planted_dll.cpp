// A stand-in for a system DLL that someone left beside the program (built as
// zx-planted-uxtheme.dll, planted as UxTheme.dll). While it is loaded, the
// file zx-planted.loaded lies in its folder: made when a process loads it,
// removed when the process lets it go again (FreeLibrary), kept when the
// process ends with it. It offers the theme functions the program draws with,
// as do-nothing versions, so that a static import of them would load it and
// let the program start.
#include <windows.h>

#include <string>

namespace {

std::wstring MarkPath(HMODULE self) {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  const std::wstring dll(path, n);
  return dll.substr(0, dll.find_last_of(L"\\/") + 1) + L"zx-planted.loaded";
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  const std::wstring mark = MarkPath(instance);
  if (mark.empty()) return TRUE;
  if (reason == DLL_PROCESS_ATTACH) {
    HANDLE file = CreateFileW(mark.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    DeleteFileW(mark.c_str());
  }
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI IsAppThemed() { return FALSE; }
__declspec(dllexport) HANDLE WINAPI OpenThemeData(HWND, LPCWSTR) { return nullptr; }
__declspec(dllexport) HRESULT WINAPI CloseThemeData(HANDLE) { return S_OK; }
__declspec(dllexport) HRESULT WINAPI DrawThemeBackground(HANDLE, HDC, int, int, const RECT*, const RECT*) {
  return E_NOTIMPL;
}

}  // extern "C"
