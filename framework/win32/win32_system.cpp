#include "framework/win32/win32_system.h"

#include "platform/win32/system_dll.h"

namespace fw::win32 {

namespace {

SystemCalls Load() {
  SystemCalls calls;
  // Kept loaded: themed windows hold the library's data until they are gone.
  HMODULE uxtheme = zx::win::LoadSystemDll(L"uxtheme.dll");
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
#define ZX_SYSTEM_LOAD(module, name, result, params) \
  calls.name = zx::win::SystemProc<result(WINAPI*) params>(module, #name);
#define ZX_FROM_UXTHEME(name, result, params) ZX_SYSTEM_LOAD(uxtheme, name, result, params)
#define ZX_FROM_USER32(name, result, params) ZX_SYSTEM_LOAD(user32, name, result, params)
  ZX_UXTHEME_FUNCTIONS(ZX_FROM_UXTHEME)
  ZX_USER32_FUNCTIONS(ZX_FROM_USER32)
#undef ZX_FROM_USER32
#undef ZX_FROM_UXTHEME
#undef ZX_SYSTEM_LOAD
  return calls;
}

}  // namespace

const SystemCalls& System() {
  static const SystemCalls calls = Load();
  return calls;
}

bool Themed() { return System().IsAppThemed && System().IsAppThemed(); }

}  // namespace fw::win32
