// Peers of the controls that hold other controls: forms, tab sheets, panels,
// and the tab control of a PageControl.
#pragma once

#include <vector>

#include "framework/win32/win32_canvas.h"
#include "framework/win32/win32_peers.h"
#include "framework/win32/win32_system.h"

namespace fw::win32 {

// A window of one of our own classes: routes its children's notifications to
// their peers and paints its control's colour.
class ContainerPeer : public WindowPeer {
 public:
  ContainerPeer(Win32Backend& backend, Control& control, HWND parent, HFONT font, const CreateArgs& args);
  ~ContainerPeer() override;
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

 protected:
  // True when the message was handled, with `result` its answer.
  virtual bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  virtual void OnErase(HDC dc);
};

// A top-level window of class form.window_class(), titled with the caption;
// owns the font that every control of the form uses, and draws the form's
// canvas. A form with a paint handler paints through it. It tells the form of
// suspend, resume and the end of the session (registered for the suspend and
// resume notifications where the system has them, Windows 8 on), and centres
// a form that asks for it on the work area whenever it comes on screen.
class FormPeer : public ContainerPeer {
 public:
  static std::unique_ptr<FormPeer> Create(Win32Backend& backend, Form& form);
  FormPeer(Win32Backend& backend, Form& form, zx::win::ScopedFont font);
  ~FormPeer() override;
  HFONT font() const { return font_.get(); }
  void Changed(Prop prop) override;
  void Observe(UINT msg, WPARAM wp, LPARAM lp) override;
  void ChildrenCreated() override;
  // Puts `child`'s tooltip in line with its hint and place (none for no hint).
  void UpdateTool(Control& child);

 protected:
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  void AddHints(Control& control);
  void ApplyFont();
  bool Paint();
  // Puts the window on the form's own bounds, in desktop pixels.
  void PlaceOnBounds();
  // Centres the window, at its size, on the primary monitor's work area.
  void CenterOnWorkArea();
  // The power and session messages: the form's event, and the answer that
  // lets the system go on.
  LRESULT OnPowerMessage(UINT msg, WPARAM wp);
  Form& form_;
  zx::win::ScopedFont font_;
  zx::win::ScopedWindow tooltip_;
  GdiCanvas* canvas_ = nullptr;  // owned by the form's Canvas
  // The control that had the focus when the window was last deactivated.
  HWND last_focus_ = nullptr;
  void* power_notify_ = nullptr;  // RegisterSuspendResumeNotification's handle
};

// Laid over the tab control's display area by the TabPeer; its children's
// bounds count from that area's top-left corner. With visual styles (common
// controls 6 and a theme) it paints the theme's tab body, as the tab control's
// own frame expects, and the children that show their parent's background
// show that body; without them, its colour.
class SheetPeer : public ContainerPeer {
 public:
  SheetPeer(Win32Backend& backend, TabSheet& sheet, HWND tab, HFONT font);
  ~SheetPeer() override;
  void Changed(Prop prop) override;

 protected:
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  void OnErase(HDC dc) override;

 private:
  // The theme's tab part, opened on first use; null without visual styles.
  HTHEME Theme();
  // The tab body at the sheet's size, as a brush for the children's
  // backgrounds; null without visual styles.
  HBRUSH BodyBrush();
  void DropTheme();

  HTHEME theme_ = nullptr;
  bool theme_looked_up_ = false;
  zx::win::ScopedBitmap body_;
  zx::win::ScopedBrush body_brush_;
  SIZE body_size_{0, 0};
};

class PanelPeer : public ContainerPeer {
 public:
  PanelPeer(Win32Backend& backend, Panel& panel, HWND parent, HFONT font);

 protected:
  void OnErase(HDC dc) override;
};

// WC_TABCONTROL with one tab per TabSheet child (in order), as rows of
// buttons that keep their places whichever is chosen; only the active page's
// sheet is shown.
class TabPeer : public WindowPeer {
 public:
  TabPeer(Win32Backend& backend, PageControl& pages, HWND parent, HFONT font);
  void Changed(Prop prop) override;
  void Observe(UINT msg, WPARAM wp, LPARAM lp) override;
  void OnNotify(const NMHDR& header) override;
  void ChildrenCreated() override;
  // Rebuilds the tabs from the sheets' captions.
  void UpdateCaptions();

 private:
  std::vector<WindowPeer*> Sheets() const;
  void Layout();
  void FitSheets(int display_height);
  void ShowActive();
  PageControl& pages_;
};

}  // namespace fw::win32
