// The notification-area icon of an fw::TrayIcon, on the shell's
// Shell_NotifyIconW (Win32Backend::shell_notify).
//
// The icon belongs to the backend's utility window, which gets its mouse
// messages, its retry timer and the shell's "TaskbarCreated" broadcast. Either
// mouse button opens the menu at the cursor; the chosen item runs through
// Application::Guard. The icon leaves the notification area when the peer is
// destroyed.
//
// Keeping the icon there: the shell refuses icons while it starts (when the
// Run key starts us, it often has not finished), so a refused add is tried
// again every Win32Backend::tray_retry_ms until the shell takes it. A change
// that the shell refuses because the icon is gone (the shell restarted, or
// someone removed it) adds the icon again, and so does "TaskbarCreated". An add
// that the shell reports as failed although the icon is there (a busy shell
// times out and still takes it) is found by a modify that succeeds.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <vector>

#include "framework/win32/win32_backend.h"

namespace fw::win32 {

class TrayIconPeer : public TrayPeer {
 public:
  TrayIconPeer(Win32Backend& backend, TrayIcon& tray, Application& app);
  ~TrayIconPeer() override;
  void Changed() override;
  void ShowBalloon(const Balloon& balloon) override;
  // Puts the icon into the notification area, with its image and hint of
  // now; when the shell refuses, the retry timer runs until it accepts.
  void Add();
  // The retry timer's expiry.
  void Retry();
  void OnMouse(UINT mouse_message);
  // Whether the shell has the icon, as far as its answers tell.
  bool added() const { return added_; }

 private:
  // The icon's data for `flags` (NIF_*): callback, image, hint.
  NOTIFYICONDATAW Data(UINT flags);
  bool Notify(DWORD message, NOTIFYICONDATAW& data);
  // The balloon's fields added to `data`.
  static void SetBalloon(NOTIFYICONDATAW& data, const Balloon& balloon);
  void StartRetry();
  void StopRetry();
  HICON CurrentIcon();

  Win32Backend& backend_;
  TrayIcon& tray_;
  Application& app_;
  UINT id_;
  std::vector<zx::win::ScopedIcon> icons_;
  bool menu_open_ = false;
  bool added_ = false;
  bool retrying_ = false;
  // Asked for while the shell did not have the icon: shown once it does.
  std::optional<Balloon> waiting_balloon_;
};

// An icon of the bitmap's size from its ARGB pixels (alpha kept; the mask marks
// the fully transparent pixels). Empty when the bitmap is malformed.
zx::win::ScopedIcon IconFromBitmap(const Bitmap& bitmap);

}  // namespace fw::win32
