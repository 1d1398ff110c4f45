// What the probe and its hook DLL agree on for reading another process's menu.
#pragma once

#include <windows.h>

namespace probe {

constexpr UINT kGetMenu = 0x01E1;  // MN_GETHMENU
constexpr wchar_t kMenuQuery[] = L"zx-probe-menu-query";
constexpr wchar_t kMenuMapName[] = L"zx-probe-menu";
constexpr DWORD kMenuMapBytes = 64 * 1024;

}  // namespace probe
