// Loading a DLL of Windows itself from the system folder and nowhere else.
//
// A static import of a DLL that is not one of the system's KnownDLLs is looked
// up beside the program first, so a file of that name in the folder the
// program was started from (a downloads folder, say) would run inside it. The
// program imports only KnownDLLs statically and loads every other system DLL
// through LoadSystemDll.
#pragma once

#include <windows.h>

#include <string>

namespace zx::win {

// The system folder's `name` (a bare file name such as L"uxtheme.dll"), or
// null when it cannot be loaded from there. Systems without the safe search
// update reject the search flag; there the file is named by its full path.
inline HMODULE LoadSystemDll(const wchar_t* name) {
  HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module || GetLastError() != ERROR_INVALID_PARAMETER) return module;
  wchar_t folder[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder) + L"\\" + name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// GetProcAddress as a typed function pointer; null when `module` is null or
// lacks the function.
template <typename Fn>
Fn SystemProc(HMODULE module, const char* name) {
  if (!module) return nullptr;
  // Through void(*)() so the compiler accepts the change of signature.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace zx::win
