// System DLLs with the real loader: taken from the system folder only, and
// nothing loaded by name from beside the program.
#include <gtest/gtest.h>
#include <windows.h>

#include "framework/win32/win32_system.h"
#include "platform/win32/system_dll.h"
#include "platform/win32/win32_platform.h"

namespace fw::win32 {
namespace {

// zx-planted-uxtheme.dll lies beside this test program, as a planted DLL
// would lie beside zarvex.exe.
TEST(Win32SystemDllTest, SystemDllsComeFromTheSystemFolderAndNothingByNameFromBesideTheProgram) {
  zx::win::RestrictDllSearch();
  EXPECT_EQ(LoadLibraryW(L"zx-planted-uxtheme.dll"), nullptr) << "found beside the program by name";
  EXPECT_EQ(zx::win::LoadSystemDll(L"zx-planted-uxtheme.dll"), nullptr);
  HMODULE uxtheme = zx::win::LoadSystemDll(L"uxtheme.dll");
  ASSERT_NE(uxtheme, nullptr);
  wchar_t path[MAX_PATH] = {}, system[MAX_PATH] = {};
  GetModuleFileNameW(uxtheme, path, MAX_PATH);
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(_wcsnicmp(path, system, n), 0) << "loaded from elsewhere than the system folder";
  const SystemCalls& calls = System();
  EXPECT_TRUE(calls.IsAppThemed && calls.OpenThemeData && calls.CloseThemeData && calls.DrawThemeBackground);
  EXPECT_TRUE(calls.ChangeWindowMessageFilterEx) << "Windows 7 has it";
}

}  // namespace
}  // namespace fw::win32
