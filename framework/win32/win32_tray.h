// The notification-area icon of an fw::TrayIcon, on Shell_NotifyIconW.
//
// The icon belongs to the backend's utility window, which gets its mouse
// messages and the shell's "TaskbarCreated" broadcast (then the icon is added
// again). Either mouse button opens the menu at the cursor; the chosen item runs
// through Application::Guard. The icon leaves the notification area when the
// peer is destroyed.
#pragma once

#include <windows.h>

#include <vector>

#include "framework/win32/win32_backend.h"

namespace fw::win32 {

class TrayIconPeer : public TrayPeer {
 public:
  TrayIconPeer(Win32Backend& backend, TrayIcon& tray, Application& app);
  ~TrayIconPeer() override;
  void Changed() override;
  // NIM_ADD; also after the shell was restarted.
  void Add();
  void OnMouse(UINT mouse_message);

 private:
  void Notify(DWORD message);
  HICON CurrentIcon();

  Win32Backend& backend_;
  TrayIcon& tray_;
  Application& app_;
  UINT id_;
  std::vector<zx::win::ScopedIcon> icons_;
  bool menu_open_ = false;
};

// An icon of the bitmap's size from its ARGB pixels (alpha kept; the mask marks
// the fully transparent pixels). Empty when the bitmap is malformed.
zx::win::ScopedIcon IconFromBitmap(const Bitmap& bitmap);

}  // namespace fw::win32
