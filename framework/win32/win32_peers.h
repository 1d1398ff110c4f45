// Peers: one real window per fw::Control, mirroring the control's state.
//
// A peer owns its window and is the control's ControlPeer. Notifications that
// Windows sends to a parent (WM_COMMAND, WM_NOTIFY, WM_HSCROLL, WM_CTLCOLOR*,
// WM_DRAWITEM)
// are routed by the parent's procedure to the child's peer. A peer never reads
// its control's state while it is being destroyed: the control's derived parts
// are gone by then.
//
// Every peer's window is subclassed, so that what reaches the window from
// anywhere (the user, the system, another program's messages) is seen after the
// window has acted on it and followed into the control (Observe).
#pragma once

#include <windows.h>

#include <memory>

#include "framework/win32/win32_backend.h"

namespace fw::win32 {

class WindowPeer : public ControlPeer {
 public:
  struct CreateArgs {
    const wchar_t* window_class;
    DWORD style;
    DWORD ex_style;
    Rect rect;  // in the parent's client coordinates (screen for top-level windows)
  };
  WindowPeer(Win32Backend& backend, Control& control, HWND parent, HFONT font, const CreateArgs& args);
  ~WindowPeer() override;

  HWND hwnd() const { return window_.get(); }
  Control& control() const { return control_; }
  void Changed(Prop prop) override;
  std::uint64_t Handle() const override { return reinterpret_cast<UINT_PTR>(hwnd()); }

  // A message the window has just handled, whoever sent it: the peer takes the
  // window's new state into its control.
  virtual void Observe(UINT msg, WPARAM wp, LPARAM lp);

  virtual void OnCommand(WORD /*code*/) {}
  virtual void OnNotify(const NMHDR& /*header*/) {}
  virtual void OnScroll(WORD /*code*/) {}
  // WM_DRAWITEM of an owner-drawn control; true when it drew.
  virtual bool OnDrawItem(const DRAWITEMSTRUCT& /*item*/) { return false; }
  // WM_CTLCOLOR* of this control, asked of its parent whose colour is `parent`:
  // the background brush, or null for the system's default.
  virtual HBRUSH OnCtlColor(HDC dc, Color parent);
  // Labels, check boxes, radio buttons and group boxes have no background of
  // their own: they show their parent's.
  bool ShowsParentBackground() const;
  // Runs once the children's peers exist.
  virtual void ChildrenCreated() {}

 protected:
  Win32Backend& backend_;
  Control& control_;
  zx::win::ScopedWindow window_;
  // Runs a handler of the framework the standard way.
  void Guard(const std::function<void()>& handler);
  // Runs `change` as the window's own: handlers run, nothing goes back to it.
  void Follow(const std::function<void()>& change);
  // The form's tooltip follows this control's hint and place.
  void UpdateTool();
  std::wstring WindowText() const;

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self);
};

// The creation arguments of `control`'s child window: at its bounds, visible
// and enabled as the control is.
WindowPeer::CreateArgs ChildArgs(const Control& control, const wchar_t* window_class, DWORD style,
                                 DWORD ex_style = 0);

// Creates the peer that fits `control`'s kind and, recursively, its children's.
void CreatePeers(Win32Backend& backend, Control& control, HWND parent, HFONT font);
// Detaches the peers of `control`'s children, deepest first, then its own.
void DestroyPeers(Control& control);

// Window classes of the containers (forms, tab sheets, panels).
void RegisterContainerClass(HINSTANCE instance, const wchar_t* name, HICON icon);
constexpr wchar_t kSheetClass[] = L"ZxTabSheet";
constexpr wchar_t kPanelClass[] = L"ZxPanel";

// Layout is given in pixels at 96 DPI; these turn it into device pixels at the
// system's DPI (the program is system-DPI aware), so the window keeps its
// proportions on a scaled display.
int ToDevice(int pixels);
Rect ToDevice(Rect rect);

// The control's Form (walks up the parents).
Form& FormOf(Control& control);

}  // namespace fw::win32
