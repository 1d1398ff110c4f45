#include "framework/win32/win32_tray.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace fw::win32 {

using zx::win::ScopedBitmap;
using zx::win::ScopedIcon;
using zx::win::ScopedMenu;

ScopedIcon IconFromBitmap(const Bitmap& bitmap) {
  const int w = bitmap.width;
  const int h = bitmap.height;
  if (w <= 0 || h <= 0 || bitmap.argb.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) return {};

  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = w;
  header.bV5Height = -h;  // top-down, as the bitmap's rows are
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  ScopedBitmap color(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                      nullptr, 0));
  if (!color || !bits) return {};
  // 0xAARRGGBB little-endian is the DIB's B, G, R, A byte order.
  std::memcpy(bits, bitmap.argb.data(), bitmap.argb.size() * sizeof(std::uint32_t));
  GdiFlush();

  // Monochrome rows are padded to 16 bits; a set bit is a transparent pixel.
  const int stride = (w + 15) / 16 * 2;
  std::vector<BYTE> mask_bits(static_cast<size_t>(stride) * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if ((bitmap.argb[static_cast<size_t>(y * w + x)] >> 24) == 0) {
        mask_bits[static_cast<size_t>(y * stride + x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
      }
    }
  }
  ScopedBitmap mask(CreateBitmap(w, h, 1, 1, mask_bits.data()));
  if (!mask) return {};

  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask.get();
  info.hbmColor = color.get();
  return ScopedIcon(CreateIconIndirect(&info));  // copies both bitmaps
}

TrayIconPeer::TrayIconPeer(Win32Backend& backend, TrayIcon& tray, Application& app)
    : backend_(backend), tray_(tray), app_(app), id_(backend.AddTray(*this)) {
  Add();
}

TrayIconPeer::~TrayIconPeer() {
  StopRetry();
  NOTIFYICONDATAW data = Data(0);
  Notify(NIM_DELETE, data);
  backend_.RemoveTray(id_);
}

HICON TrayIconPeer::CurrentIcon() {
  // The images are set before the icon is shown; rebuilt only if their number changed.
  const auto& images = tray_.images();
  if (icons_.size() != images.size()) {
    icons_.clear();
    for (const Bitmap& image : images) icons_.push_back(IconFromBitmap(image));
  }
  const int index = tray_.image_index();
  if (index < 0 || index >= static_cast<int>(icons_.size())) return nullptr;
  return icons_[static_cast<size_t>(index)].get();
}

namespace {

// Copies as much of `text` as fits, with its terminating zero, never cutting
// a surrogate pair in two.
template <size_t N>
void CopyText(wchar_t (&field)[N], const std::wstring& text) {
  size_t n = std::min(text.size(), N - 1);
  if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  std::wmemcpy(field, text.data(), n);
  field[n] = L'\0';
}

}  // namespace

NOTIFYICONDATAW TrayIconPeer::Data(UINT flags) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = backend_.utility();
  data.uID = id_;
  data.uFlags = flags;
  if (flags & NIF_MESSAGE) data.uCallbackMessage = kMsgTray;
  if (flags & NIF_ICON) data.hIcon = CurrentIcon();
  if (flags & NIF_TIP) CopyText(data.szTip, tray_.hint());
  return data;
}

void TrayIconPeer::SetBalloon(NOTIFYICONDATAW& data, const Balloon& balloon) {
  data.uFlags |= NIF_INFO;
  CopyText(data.szInfoTitle, balloon.title);
  CopyText(data.szInfo, balloon.text);
  data.dwInfoFlags = balloon.icon == BalloonIcon::kWarning ? NIIF_WARNING : NIIF_INFO;
}

bool TrayIconPeer::Notify(DWORD message, NOTIFYICONDATAW& data) {
  return backend_.shell_notify && backend_.shell_notify(message, data);
}

void TrayIconPeer::Add() {
  NOTIFYICONDATAW data = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
  if (waiting_balloon_) SetBalloon(data, *waiting_balloon_);
  // A modify that succeeds says the shell has the icon already: an earlier add
  // it reported as failed, or a "TaskbarCreated" of a shell that kept it.
  added_ = Notify(NIM_ADD, data) || Notify(NIM_MODIFY, data);
  if (!added_) {
    StartRetry();
    return;
  }
  StopRetry();
  waiting_balloon_.reset();
}

void TrayIconPeer::Retry() {
  if (!added_) Add();
}

void TrayIconPeer::Changed() {
  // Until the shell takes the icon, the next try carries what is current.
  if (!added_) return;
  NOTIFYICONDATAW data = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
  if (!Notify(NIM_MODIFY, data)) Add();
}

void TrayIconPeer::ShowBalloon(const Balloon& balloon) {
  // Until the shell has the icon, the balloon goes with the add that it takes.
  waiting_balloon_ = balloon;
  if (!added_) return;
  NOTIFYICONDATAW data = Data(0);
  SetBalloon(data, balloon);
  if (Notify(NIM_MODIFY, data)) {
    waiting_balloon_.reset();
    return;
  }
  Add();  // the icon is gone
}

void TrayIconPeer::StartRetry() {
  if (retrying_) return;
  retrying_ = SetTimer(backend_.utility(), Win32Backend::TrayRetryTimer(id_), backend_.tray_retry_ms, nullptr) != 0;
}

void TrayIconPeer::StopRetry() {
  if (!retrying_) return;
  KillTimer(backend_.utility(), Win32Backend::TrayRetryTimer(id_));
  retrying_ = false;
}

void TrayIconPeer::OnMouse(UINT mouse_message) {
  if (mouse_message != WM_LBUTTONDOWN && mouse_message != WM_RBUTTONDOWN) return;
  if (menu_open_ || tray_.menu.empty()) return;
  ScopedMenu menu(CreatePopupMenu());
  if (!menu) return;
  UINT command = 1;
  for (const MenuItem* item : tray_.menu) {
    AppendMenuW(menu.get(), MF_STRING | (item->checked ? MF_CHECKED : MF_UNCHECKED), command++, item->caption.c_str());
  }
  POINT at{};
  GetCursorPos(&at);
  HWND owner = backend_.utility();
  // Without the foreground the menu would not close when the user clicks elsewhere.
  SetForegroundWindow(owner);
  menu_open_ = true;
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr));
  menu_open_ = false;
  PostMessageW(owner, WM_NULL, 0, 0);
  if (chosen == 0 || chosen > tray_.menu.size()) return;
  const std::string name = tray_.menu[chosen - 1]->name;
  app_.Guard([this, &name] { tray_.Pick(name); });
}

}  // namespace fw::win32
