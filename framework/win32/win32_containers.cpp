// Container windows: forms, tab sheets and panels (windows of our own classes
// that hold children and paint their colour), and the tab control that shows
// one sheet at a time.
#include "framework/win32/win32_containers.h"

#include <commctrl.h>
#include <vssym32.h>

#include <algorithm>
#include <optional>

namespace fw::win32 {

namespace {
using zx::win::ScopedFont;
using zx::win::ScopedWindow;
}  // namespace

void RegisterContainerClass(HINSTANCE instance, const wchar_t* name, HICON icon) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  if (GetClassInfoExW(instance, name, &existing)) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ContainerPeer::Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = icon;
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

ContainerPeer::ContainerPeer(Win32Backend& backend, Control& control, HWND parent, HFONT font,
                             const CreateArgs& args)
    : WindowPeer(backend, control, parent, font, args) {
  SetWindowLongPtrW(hwnd(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ContainerPeer::~ContainerPeer() {
  // Messages sent while the window goes away find no peer.
  if (hwnd()) SetWindowLongPtrW(hwnd(), GWLP_USERDATA, 0);
}

LRESULT CALLBACK ContainerPeer::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<ContainerPeer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self) {
    LRESULT result = 0;
    if (self->OnMessage(msg, wp, lp, result)) return result;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

bool ContainerPeer::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_COMMAND:
      if (WindowPeer* child = backend_.PeerOf(reinterpret_cast<HWND>(lp))) child->OnCommand(HIWORD(wp));
      return lp != 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lp);
      if (WindowPeer* child = backend_.PeerOf(header->hwndFrom)) child->OnNotify(*header);
      return true;
    }
    case WM_HSCROLL:
      if (WindowPeer* child = backend_.PeerOf(reinterpret_cast<HWND>(lp))) child->OnScroll(LOWORD(wp));
      return lp != 0;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      WindowPeer* child = item ? backend_.PeerOf(item->hwndItem) : nullptr;
      if (!child || !child->OnDrawItem(*item)) return false;
      result = TRUE;
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
      if (WindowPeer* child = backend_.PeerOf(reinterpret_cast<HWND>(lp))) {
        if (HBRUSH brush = child->OnCtlColor(reinterpret_cast<HDC>(wp), control_.color())) {
          result = reinterpret_cast<LRESULT>(brush);
          return true;
        }
      }
      return false;
    case WM_ERASEBKGND:
      OnErase(reinterpret_cast<HDC>(wp));
      result = 1;
      return true;
    default:
      return false;
  }
}

void ContainerPeer::OnErase(HDC dc) {
  RECT rc;
  GetClientRect(hwnd(), &rc);
  FillRect(dc, &rc, backend_.Brush(control_.color()));
}

// --- forms ---

namespace {

// Containers do not clip their children: a group box draws only its frame and
// caption and leaves its inside to the parent's background.
DWORD FormStyle(BorderStyle border) {
  switch (border) {
    case BorderStyle::kSingleNoIcons: return WS_CAPTION;
    case BorderStyle::kNone: return WS_POPUP;
    case BorderStyle::kSizeable: break;
  }
  return WS_OVERLAPPEDWINDOW;
}

constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;

bool HasOwnBounds(const Form& form) { return form.bounds().width > 0 && form.bounds().height > 0; }

// The outer size that gives the form its client size.
SIZE OuterSize(const Form& form) {
  RECT rc{0, 0, ToDevice(form.client_width()), ToDevice(form.client_height())};
  AdjustWindowRectEx(&rc, FormStyle(form.border()), FALSE, kFormExStyle);
  return {rc.right - rc.left, rc.bottom - rc.top};
}

WindowPeer::CreateArgs FormArgs(HINSTANCE instance, Form& form) {
  RegisterContainerClass(instance, form.window_class().c_str(),
                         LoadIconW(instance, MAKEINTRESOURCEW(1)));
  Rect rect = form.bounds();
  if (!HasOwnBounds(form)) {
    const SIZE size = OuterSize(form);
    rect = {CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy};
  }
  return {form.window_class().c_str(), FormStyle(form.border()), kFormExStyle, rect};
}

int CALLBACK FoundFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// Whether the system has `face` with Cyrillic letters: the texts are Russian.
bool HasCyrillicFace(const std::wstring& face) {
  if (face.empty() || face.size() >= LF_FACESIZE) return false;
  LOGFONTW query{};
  query.lfCharSet = RUSSIAN_CHARSET;
  face.copy(query.lfFaceName, face.size());
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &query, FoundFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// The form's face where the system has it with Cyrillic letters; else the first
// such face of a list that starts with Arial's metric twins, so that no Russian
// text is drawn as boxes or clipped.
std::wstring FaceFor(const Form& form) {
  const std::wstring wanted = form.font_name();
  for (const wchar_t* face : {wanted.c_str(), L"Liberation Sans", L"Arimo", L"Microsoft Sans Serif",
                              L"Tahoma", L"DejaVu Sans"}) {
    if (HasCyrillicFace(face)) return face;
  }
  return wanted;
}

ScopedFont MakeFont(const Form& form) {
  return ScopedFont(CreateFontW(-ToDevice(form.font_height()), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                FaceFor(form).c_str()));
}

BOOL CALLBACK SetChildFont(HWND child, LPARAM font) {
  SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
  return TRUE;
}

}  // namespace

FormPeer::FormPeer(Win32Backend& backend, Form& form, ScopedFont font)
    : ContainerPeer(backend, form, nullptr, font.get(), FormArgs(backend.instance(), form)),
      form_(form),
      font_(std::move(font)) {
  auto canvas = std::make_unique<GdiCanvas>(hwnd());
  canvas_ = canvas.get();
  form_.canvas().AttachPeer(std::move(canvas));
  // Without it, a system that sleeps in modern standby may tell the window
  // nothing of its sleep and wake.
  if (auto notify = System().RegisterSuspendResumeNotification)
    power_notify_ = notify(hwnd(), DEVICE_NOTIFY_WINDOW_HANDLE);
}

FormPeer::~FormPeer() {
  if (auto unregister = System().UnregisterSuspendResumeNotification; unregister && power_notify_)
    unregister(power_notify_);
  form_.canvas().DetachPeer();
}

std::unique_ptr<FormPeer> FormPeer::Create(Win32Backend& backend, Form& form) {
  return std::unique_ptr<FormPeer>(new FormPeer(backend, form, MakeFont(form)));
}

void FormPeer::ChildrenCreated() { AddHints(form_); }

void FormPeer::AddHints(Control& control) {
  for (Control* child : control.children()) {
    if (!child->hint().empty()) UpdateTool(*child);
    AddHints(*child);
  }
}

// Each tip is a rectangle of the control's parent, not the control's own
// window: a disabled control gets no mouse messages, its parent does, so the
// tip shows over a disabled control too.
void FormPeer::UpdateTool(Control& child) {
  auto* peer = dynamic_cast<WindowPeer*>(child.peer());
  HWND parent = peer ? GetParent(peer->hwnd()) : nullptr;
  if (!parent) return;
  if (!tooltip_) {
    if (child.hint().empty()) return;
    tooltip_.Reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd(),
                                   nullptr, backend_.instance(), nullptr));
  }
  TOOLINFOW info{};
  info.cbSize = sizeof(info);
  info.uFlags = TTF_SUBCLASS;
  info.hwnd = parent;
  info.uId = reinterpret_cast<UINT_PTR>(peer->hwnd());
  SendMessageW(tooltip_.get(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  if (child.hint().empty()) return;
  // The control's own place, not its window's: a combo box's window also
  // holds its drop-down list.
  const Rect b = ToDevice(child.bounds());
  info.rect = {b.left, b.top, b.left + b.width, b.top + b.height};
  info.lpszText = const_cast<wchar_t*>(child.hint().c_str());
  SendMessageW(tooltip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void FormPeer::PlaceOnBounds() {
  const Rect b = form_.bounds();
  RECT now;
  if (GetWindowRect(hwnd(), &now) && now.left == b.left && now.top == b.top && now.right - now.left == b.width &&
      now.bottom - now.top == b.height) {
    return;
  }
  SetWindowPos(hwnd(), nullptr, b.left, b.top, b.width, b.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormPeer::CenterOnWorkArea() {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info)) return;
  RECT now;
  if (!GetWindowRect(hwnd(), &now)) return;
  const RECT& work = info.rcWork;
  const Rect place = CenteredIn({work.left, work.top, work.right - work.left, work.bottom - work.top},
                                now.right - now.left, now.bottom - now.top);
  if (place.left == now.left && place.top == now.top) return;
  SetWindowPos(hwnd(), nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool FormPeer::Paint() {
  if (!form_.OnPaint) return false;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd(), &ps);
  canvas_->SetPaintDc(dc);
  Guard([this] { form_.Paint(); });
  canvas_->SetPaintDc(nullptr);
  EndPaint(hwnd(), &ps);
  return true;
}

void FormPeer::ApplyFont() {
  ScopedFont font = MakeFont(form_);
  SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
  EnumChildWindows(hwnd(), SetChildFont, reinterpret_cast<LPARAM>(font.get()));
  // The old font is freed only once no window uses it.
  font_ = std::move(font);
  // The tab rows, and so the sheets' area, depend on the font.
  std::vector<Control*> pending(form_.children().begin(), form_.children().end());
  while (!pending.empty()) {
    Control* c = pending.back();
    pending.pop_back();
    if (auto* tab = dynamic_cast<TabPeer*>(c->peer())) tab->UpdateCaptions();
    pending.insert(pending.end(), c->children().begin(), c->children().end());
  }
}

void FormPeer::Changed(Prop prop) {
  switch (prop) {
    case Prop::kBounds:
      if (HasOwnBounds(form_)) {
        PlaceOnBounds();
      } else {
        const SIZE size = OuterSize(form_);
        SetWindowPos(hwnd(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return;
    case Prop::kVisible: {
      // An unowned top-level window has a taskbar button exactly while it is
      // shown. Showing also brings back a window that something minimised.
      if (!form_.visible()) {
        ShowWindow(hwnd(), SW_HIDE);
        return;
      }
      const bool iconic = IsIconic(hwnd()) != FALSE;
      const bool on_screen = !iconic && IsWindowVisible(hwnd());
      if (iconic) ShowWindow(hwnd(), SW_RESTORE);
      // The window may have been moved since its bounds were set (a monitor
      // taken away, Win+Shift+arrow); a form with bounds of its own appears
      // where they say. One centred on the work area comes back there
      // wherever it was left, but stays where the user put it while it is
      // on screen.
      if (form_.position() == FormPosition::kWorkAreaCenter) {
        if (!on_screen) CenterOnWorkArea();
      } else if (HasOwnBounds(form_)) {
        PlaceOnBounds();
      }
      if (!iconic) ShowWindow(hwnd(), SW_SHOW);
      return;
    }
    case Prop::kZOrder:
      SetForegroundWindow(hwnd());
      BringWindowToTop(hwnd());
      return;
    case Prop::kFont:
      ApplyFont();
      return;
    default:
      WindowPeer::Changed(prop);
  }
}

void FormPeer::Observe(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_WINDOWPOSCHANGED) {
    // Shown, hidden or restored by anyone: the core follows the real window.
    const bool shown = IsWindowVisible(hwnd()) != FALSE;
    const bool iconic = IsIconic(hwnd()) != FALSE;
    Follow([this, shown, iconic] {
      form_.SetVisible(shown);
      form_.SetMinimized(iconic);
    });
    return;
  }
  WindowPeer::Observe(msg, wp, lp);
}

namespace {

std::optional<PowerEvent> PowerEventOf(UINT msg, WPARAM wp) {
  switch (msg) {
    case WM_POWERBROADCAST:
      if (wp == PBT_APMSUSPEND) return PowerEvent::kSuspend;
      // Every wake brings the automatic resume; one the user caused brings the
      // other as well, and an emergency wake only the critical one.
      if (wp == PBT_APMRESUMEAUTOMATIC || wp == PBT_APMRESUMESUSPEND || wp == PBT_APMRESUMECRITICAL)
        return PowerEvent::kResume;
      return std::nullopt;
    case WM_ENDSESSION:
      // FALSE: the end of the session was called off.
      if (wp) return PowerEvent::kSessionEnding;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

bool IsPowerMessage(UINT msg) {
  return msg == WM_POWERBROADCAST || msg == WM_QUERYENDSESSION || msg == WM_ENDSESSION;
}

}  // namespace

LRESULT FormPeer::OnPowerMessage(UINT msg, WPARAM wp) {
  if (const auto event = PowerEventOf(msg, wp)) Guard([this, event] { form_.ReceivePower(*event); });
  // The program never holds up the end of the session or a sleep: it lets go
  // of what it holds in the events above. WM_ENDSESSION's answer is 0.
  return msg == WM_ENDSESSION ? 0 : TRUE;
}

bool FormPeer::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  // The form sees every message first: registered messages have no fixed
  // number, so only the form can tell which are its own.
  bool taken = false;
  if (form_.OnMessage) Guard([&] { taken = form_.Message({msg, wp, static_cast<std::int64_t>(lp)}); });
  if (IsPowerMessage(msg)) {
    result = OnPowerMessage(msg, wp);
    return true;
  }
  if (taken) {
    result = 0;
    return true;
  }
  switch (msg) {
    case WM_COPYDATA: {
      // Sent synchronously: the sender waits until the handler (and an error box
      // it may raise) has returned. The block is the system's copy, valid until then.
      const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lp);
      if (block) {
        const CopyData data{wp, block->dwData, static_cast<const std::uint8_t*>(block->lpData),
                            block->lpData ? block->cbData : 0};
        Guard([&] { form_.ReceiveCopyData(data); });
      }
      result = 0;
      return true;
    }
    case WM_SYSCOMMAND:
      // A caption bar without a close box offers no close command either, so
      // Alt+F4 stays a key the form may take (a key binding, say) instead of
      // closing the window, which for the main form ends the program.
      if ((wp & 0xFFF0) == SC_CLOSE && form_.border() == BorderStyle::kSingleNoIcons) {
        result = 0;
        return true;
      }
      return ContainerPeer::OnMessage(msg, wp, lp, result);
    case WM_APPCOMMAND:
      // A child's command comes up here through the default handling, which
      // would hand it to the shell next.
      if (!backend_.TakesAppCommandKey(form_, lp)) return ContainerPeer::OnMessage(msg, wp, lp, result);
      result = TRUE;
      return true;
    case WM_CLOSE:
      Guard([this] { form_.Close(); });
      result = 0;
      return true;
    case WM_PAINT:
      if (!Paint()) return ContainerPeer::OnMessage(msg, wp, lp, result);
      result = 0;
      return true;
    case WM_NEXTDLGCTL: {
      // Tab and Shift+Tab arrive here from the dialog keys; a window that is
      // not a dialog has to move the focus itself.
      HWND next = LOWORD(lp) ? reinterpret_cast<HWND>(wp) : GetNextDlgTabItem(hwnd(), GetFocus(), wp != 0);
      if (next) {
        ::SetFocus(next);
        if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(next, EM_SETSEL, 0, -1);
      }
      result = 0;
      return true;
    }
    case WM_ACTIVATE:
      // As a dialog does: the focus comes back to the control that had it.
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        last_focus_ = focus && IsChild(hwnd(), focus) ? focus : nullptr;
        return false;
      }
      if (last_focus_ && IsChild(hwnd(), last_focus_) && IsWindowVisible(last_focus_) &&
          IsWindowEnabled(last_focus_)) {
        ::SetFocus(last_focus_);
        result = 0;
        return true;
      }
      return false;
    default:
      return ContainerPeer::OnMessage(msg, wp, lp, result);
  }
}

// --- tab sheets and panels ---

SheetPeer::SheetPeer(Win32Backend& backend, TabSheet& sheet, HWND tab, HFONT font)
    : ContainerPeer(backend, sheet, tab, font,
                    {kSheetClass, WS_CHILD | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
                     {0, 0, 0, 0}}) {}

SheetPeer::~SheetPeer() { DropTheme(); }

// The program's manifest asks for common controls 6, so the standard controls
// wear the user's theme whenever one is in force.
HTHEME SheetPeer::Theme() {
  if (!theme_looked_up_) {
    theme_looked_up_ = true;
    const SystemCalls& calls = System();
    if (Themed() && calls.OpenThemeData && calls.DrawThemeBackground && calls.CloseThemeData)
      theme_ = calls.OpenThemeData(hwnd(), L"TAB");
  }
  return theme_;
}

void SheetPeer::DropTheme() {
  if (theme_) System().CloseThemeData(theme_);
  theme_ = nullptr;
  theme_looked_up_ = false;
  body_brush_.Reset();
  body_.Reset();
  body_size_ = {0, 0};
}

HBRUSH SheetPeer::BodyBrush() {
  HTHEME theme = Theme();
  if (!theme) return nullptr;
  RECT rc;
  GetClientRect(hwnd(), &rc);
  if (rc.right <= 0 || rc.bottom <= 0) return nullptr;
  if (!body_brush_ || body_size_.cx != rc.right || body_size_.cy != rc.bottom) {
    HDC screen = GetDC(hwnd());
    HDC memory = CreateCompatibleDC(screen);
    zx::win::ScopedBitmap bitmap(CreateCompatibleBitmap(screen, rc.right, rc.bottom));
    HGDIOBJ old = SelectObject(memory, bitmap.get());
    System().DrawThemeBackground(theme, memory, TABP_BODY, 0, &rc, nullptr);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(hwnd(), screen);
    body_brush_.Reset(CreatePatternBrush(bitmap.get()));
    body_ = std::move(bitmap);
    body_size_ = {rc.right, rc.bottom};
  }
  return body_brush_.get();
}

void SheetPeer::OnErase(HDC dc) {
  if (HTHEME theme = Theme()) {
    RECT rc;
    GetClientRect(hwnd(), &rc);
    System().DrawThemeBackground(theme, dc, TABP_BODY, 0, &rc, nullptr);
    return;
  }
  ContainerPeer::OnErase(dc);
}

bool SheetPeer::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      WindowPeer* child = backend_.PeerOf(reinterpret_cast<HWND>(lp));
      HBRUSH body = child && child->ShowsParentBackground() ? BodyBrush() : nullptr;
      if (!body) break;
      // The body's pattern starts at the sheet's corner, wherever the child is.
      HDC dc = reinterpret_cast<HDC>(wp);
      RECT r;
      GetWindowRect(child->hwnd(), &r);
      MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&r), 2);
      SetBkMode(dc, TRANSPARENT);
      SetBrushOrgEx(dc, -r.left, -r.top, nullptr);
      result = reinterpret_cast<LRESULT>(body);
      return true;
    }
    case WM_PRINTCLIENT:
      // Themed children draw their parent's background through this.
      OnErase(reinterpret_cast<HDC>(wp));
      result = 0;
      return true;
    case WM_THEMECHANGED:
      DropTheme();
      InvalidateRect(hwnd(), nullptr, TRUE);
      break;
    default:
      break;
  }
  return ContainerPeer::OnMessage(msg, wp, lp, result);
}

void SheetPeer::Changed(Prop prop) {
  switch (prop) {
    case Prop::kCaption:
      // The sheet's own window carries the caption too: tools that read the
      // window (screen readers among them) name the sheet by it.
      SetWindowTextW(hwnd(), control_.caption().c_str());
      if (auto* tab = dynamic_cast<TabPeer*>(control_.parent() ? control_.parent()->peer() : nullptr)) {
        tab->UpdateCaptions();
      }
      return;
    case Prop::kBounds:
    case Prop::kVisible:
      return;  // the tab control places and shows its sheets
    default:
      ContainerPeer::Changed(prop);
  }
}

PanelPeer::PanelPeer(Win32Backend& backend, Panel& panel, HWND parent, HFONT font)
    : ContainerPeer(backend, panel, parent, font,
                    ChildArgs(panel, kPanelClass, WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT)) {}

void PanelPeer::OnErase(HDC dc) {
  ContainerPeer::OnErase(dc);
  RECT rc;
  GetClientRect(hwnd(), &rc);
  DrawEdge(dc, &rc, BDR_RAISEDINNER, BF_RECT);
}

// --- the tab control ---

// Tabs as buttons on as many rows as the captions need: a multi-row tab
// control of the classic look moves the chosen tab's row next to the sheet,
// so the other rows change places and a touch user's next tap lands on another
// tab. Button rows stay where they are. Control parent: the Tab key goes on
// into the shown sheet's controls.
constexpr DWORD kTabStyle =
    WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP | TCS_MULTILINE | TCS_BUTTONS | TCS_FLATBUTTONS | TCS_RAGGEDRIGHT;

TabPeer::TabPeer(Win32Backend& backend, PageControl& pages, HWND parent, HFONT font)
    : WindowPeer(backend, pages, parent, font, ChildArgs(pages, WC_TABCONTROLW, kTabStyle, WS_EX_CONTROLPARENT)),
      pages_(pages) {
  // A height of their own makes the tabs a fingertip's target whatever the
  // font; their widths still follow the captions.
  if (pages.tab_height() > 0) TabCtrl_SetItemSize(hwnd(), 0, ToDevice(pages.tab_height()));
}

std::vector<WindowPeer*> TabPeer::Sheets() const {
  std::vector<WindowPeer*> sheets;
  for (Control* child : pages_.children()) {
    if (auto* peer = dynamic_cast<WindowPeer*>(child->peer())) sheets.push_back(peer);
  }
  return sheets;
}

void TabPeer::ChildrenCreated() { UpdateCaptions(); }

void TabPeer::UpdateCaptions() {
  TabCtrl_DeleteAllItems(hwnd());
  int index = 0;
  for (WindowPeer* sheet : Sheets()) {
    std::wstring caption = sheet->control().caption();
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption.data();
    SendMessageW(hwnd(), TCM_INSERTITEMW, static_cast<WPARAM>(index++), reinterpret_cast<LPARAM>(&item));
  }
  // The number of tab rows, and so the display area, depends on the captions.
  Layout();
  ShowActive();
}

namespace {

// Space left below a sheet's lowest control, in 96-DPI units.
constexpr int kSheetMargin = 8;

// The fewest 96-DPI units that lengthen `length` by at least `pixels` device pixels.
int UnitsFor(int length, int pixels) {
  int units = 0;
  while (ToDevice(length + units) - ToDevice(length) < pixels) ++units;
  return units;
}

// Makes `control` `units` taller and keeps the layout around it: the controls
// below it in its parent move down, and the parent grows as well, up to the
// form's client area. A tab sheet is sized by its tab control, so growth stops
// there.
void GrowDown(Control& control, int units) {
  Control* parent = control.parent();
  const Rect before = control.bounds();
  if (parent && parent->kind() == Kind::kForm) {
    auto& form = static_cast<Form&>(*parent);
    form.SetClientSize(form.client_width(), form.client_height() + units);
  } else if (parent && parent->kind() != Kind::kTabSheet) {
    GrowDown(*parent, units);
  }
  if (parent) {
    for (Control* sibling : parent->children()) {
      Rect b = sibling->bounds();
      if (sibling == &control || b.top < before.top + before.height) continue;
      b.top += units;
      sibling->SetBounds(b);
    }
  }
  control.SetBounds({before.left, before.top, before.width, before.height + units});
}

}  // namespace

void TabPeer::Layout() {
  RECT rc;
  GetClientRect(hwnd(), &rc);
  TabCtrl_AdjustRect(hwnd(), FALSE, &rc);
  for (WindowPeer* sheet : Sheets()) {
    MoveWindow(sheet->hwnd(), rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
  }
  FitSheets(rc.bottom - rc.top);
}

// The tab rows depend on the font and the captions; where they leave the
// sheets too little room for their controls, the tab control grows by what is
// missing, and the window with it. A layout that fits is left as it is.
void TabPeer::FitSheets(int display_height) {
  int lowest = 0;
  for (Control* sheet : pages_.children()) {
    for (Control* child : sheet->children()) {
      lowest = std::max(lowest, child->bounds().top + child->bounds().height);
    }
  }
  if (lowest == 0) return;
  const int missing = ToDevice(lowest + kSheetMargin) - display_height;
  if (missing <= 0) return;
  // The new bounds come back through Changed, which lays the sheets out again.
  GrowDown(pages_, UnitsFor(pages_.bounds().height, missing));
}

void TabPeer::ShowActive() {
  TabCtrl_SetCurSel(hwnd(), pages_.active_page());
  int index = 0;
  for (WindowPeer* sheet : Sheets()) {
    ShowWindow(sheet->hwnd(), index++ == pages_.active_page() ? SW_SHOW : SW_HIDE);
  }
}

void TabPeer::Changed(Prop prop) {
  switch (prop) {
    case Prop::kActivePage:
      ShowActive();
      return;
    case Prop::kBounds:
      WindowPeer::Changed(prop);
      Layout();
      return;
    default:
      WindowPeer::Changed(prop);
  }
}

void TabPeer::Observe(UINT msg, WPARAM wp, LPARAM lp) {
  WindowPeer::Observe(msg, wp, lp);
  if (msg == WM_KEYDOWN && (wp == VK_LEFT || wp == VK_RIGHT)) {
    // Tabs drawn as buttons take the arrow keys as a move of the focus only:
    // the neighbour is chosen here, as the classic tabs choose it.
    const int next = pages_.active_page() + (wp == VK_LEFT ? -1 : 1);
    if (next < 0 || next >= TabCtrl_GetItemCount(hwnd())) return;
    Guard([this, next] { pages_.SetActivePage(next); });
    TabCtrl_SetCurFocus(hwnd(), next);
    return;
  }
  // A tab chosen by another program's message, which sends no notification.
  if (msg != TCM_SETCURSEL) return;
  const int selected = TabCtrl_GetCurSel(hwnd());
  if (selected >= 0 && selected != pages_.active_page()) Guard([this, selected] { pages_.SetActivePage(selected); });
}

void TabPeer::OnNotify(const NMHDR& header) {
  if (header.code != static_cast<UINT>(TCN_SELCHANGE)) return;
  const int selected = TabCtrl_GetCurSel(hwnd());
  Guard([this, selected] { pages_.SetActivePage(selected); });
}

}  // namespace fw::win32
