// The peer base and the peers of the standard controls: BUTTON (push, check
// box, radio button, group box), EDIT, STATIC, COMBOBOX and SCROLLBAR.
#include <stdexcept>

#include "framework/win32/win32_containers.h"

#include <commctrl.h>

namespace fw::win32 {

// --- the base ---

int ToDevice(int pixels) {
  static const int dpi = [] {
    HDC screen = GetDC(nullptr);
    const int value = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return value > 0 ? value : 96;
  }();
  return MulDiv(pixels, dpi, 96);
}

Rect ToDevice(Rect r) { return {ToDevice(r.left), ToDevice(r.top), ToDevice(r.width), ToDevice(r.height)}; }

Form& FormOf(Control& control) {
  Control* root = &control;
  while (root->parent()) root = root->parent();
  return static_cast<Form&>(*root);
}

WindowPeer::CreateArgs ChildArgs(const Control& control, const wchar_t* window_class, DWORD style,
                           DWORD ex_style) {
  style |= WS_CHILD;
  if (control.visible()) style |= WS_VISIBLE;
  if (!control.enabled()) style |= WS_DISABLED;
  // Arrow keys move within a run of radio buttons; every other control starts a group.
  const auto& siblings = control.parent()->children();
  bool follows_radio = false;
  for (size_t i = 1; i < siblings.size(); ++i) {
    if (siblings[i] == &control) follows_radio = siblings[i - 1]->kind() == Kind::kRadioButton;
  }
  if (!(control.kind() == Kind::kRadioButton && follows_radio)) style |= WS_GROUP;
  return {window_class, style, ex_style, ToDevice(control.bounds())};
}

namespace {
// The dialog keys send Enter and Escape as commands of the controls with ids
// IDOK and IDCANCEL; no control has those, so Escape, which a binding may take,
// presses nothing.
constexpr UINT_PTR kFirstChildId = 100;
}  // namespace

WindowPeer::WindowPeer(Win32Backend& backend, Control& control, HWND parent, HFONT font,
                       const CreateArgs& args)
    : backend_(backend), control_(control) {
  HMENU id = nullptr;
  if (args.style & WS_CHILD) {
    const auto& siblings = control.parent()->children();
    for (size_t i = 0; i < siblings.size(); ++i) {
      if (siblings[i] == &control) id = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kFirstChildId + i));
    }
  }
  const Rect& r = args.rect;
  window_.Reset(CreateWindowExW(args.ex_style, args.window_class, control.caption().c_str(), args.style,
                                r.left, r.top, r.width, r.height, parent, id, backend.instance(), nullptr));
  if (!window_) throw std::runtime_error("Cannot create the window of " + control.name());
  backend_.Register(hwnd(), this);
  if (font) SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SetWindowSubclass(hwnd(), SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

WindowPeer::~WindowPeer() {
  // Nothing the window hears while it goes away reaches the control.
  RemoveWindowSubclass(hwnd(), SubclassProc, 0);
  backend_.Unregister(hwnd());
  window_.Reset();
}

LRESULT CALLBACK WindowPeer::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
  const LRESULT result = DefSubclassProc(hwnd, msg, wp, lp);
  reinterpret_cast<WindowPeer*>(self)->Observe(msg, wp, lp);
  return result;
}

void WindowPeer::Follow(const std::function<void()>& change) {
  Guard([this, &change] { control_.FollowWindow(change); });
}

void WindowPeer::Observe(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ENABLE:
      Follow([this, wp] { control_.SetEnabled(wp != 0); });
      break;
    case WM_SETTEXT:
      // A tab sheet's text is its tab's; a combo box's field is its own peer's.
      if (control_.kind() != Kind::kTabSheet && control_.kind() != Kind::kComboBox &&
          control_.kind() != Kind::kPageControl) {
        std::wstring text = WindowText();
        Follow([this, &text] { control_.SetCaption(std::move(text)); });
      }
      break;
    case WM_SHOWWINDOW:
      // A child of a hidden window changes its style without moving: this
      // message is all that comes. A nonzero lParam is the parent's doing and
      // leaves the window's own state alone.
      if (lp == 0 && control_.kind() != Kind::kTabSheet) Follow([this, wp] { control_.SetVisible(wp != 0); });
      break;
    case WM_WINDOWPOSCHANGED: {
      // The tab control shows and hides its sheets by the active page.
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
      if (!(pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) || control_.kind() == Kind::kTabSheet) break;
      const bool shown = (GetWindowLongPtrW(hwnd(), GWL_STYLE) & WS_VISIBLE) != 0;
      Follow([this, shown] { control_.SetVisible(shown); });
      break;
    }
    case WM_SETFOCUS:
      backend_.FocusMovedTo(hwnd());
      break;
    case WM_KILLFOCUS:
      backend_.FocusMovedTo(reinterpret_cast<HWND>(wp));
      break;
    default:
      break;
  }
}

std::wstring WindowPeer::WindowText() const {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd())) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd(), text.data(), static_cast<int>(text.size()))));
  return text;
}

void WindowPeer::Guard(const std::function<void()>& handler) { FormOf(control_).app().Guard(handler); }

void WindowPeer::Changed(Prop prop) {
  switch (prop) {
    case Prop::kCaption:
      // Text the user typed comes back here through the setter; leave it alone.
      if (WindowText() != control_.caption()) SetWindowTextW(hwnd(), control_.caption().c_str());
      break;
    case Prop::kBounds: {
      const Rect b = ToDevice(control_.bounds());
      MoveWindow(hwnd(), b.left, b.top, b.width, b.height, TRUE);
      UpdateTool();
      break;
    }
    case Prop::kHint:
      UpdateTool();
      break;
    case Prop::kEnabled:
      EnableWindow(hwnd(), control_.enabled());
      break;
    case Prop::kVisible:
      ShowWindow(hwnd(), control_.visible() ? SW_SHOWNA : SW_HIDE);
      break;
    case Prop::kColor:
      RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      break;
    case Prop::kFocus:
      ::SetFocus(hwnd());
      break;
    case Prop::kZOrder:
      SetWindowPos(hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      break;
    default:
      break;
  }
}

void WindowPeer::UpdateTool() {
  if (control_.kind() == Kind::kForm) return;
  if (auto* form = dynamic_cast<FormPeer*>(FormOf(control_).peer())) form->UpdateTool(control_);
}

bool WindowPeer::ShowsParentBackground() const {
  switch (control_.kind()) {
    case Kind::kLabel:
    case Kind::kCheckBox:
    case Kind::kRadioButton:
    case Kind::kGroupBox:
      return true;
    default:
      return false;
  }
}

HBRUSH WindowPeer::OnCtlColor(HDC dc, Color parent) {
  if (!ShowsParentBackground()) return nullptr;
  SetBkColor(dc, Win32Backend::ColorRef(parent));
  return backend_.Brush(parent);
}

namespace {

// --- push buttons, check boxes, radio buttons ---

class ButtonPeer : public WindowPeer {
 public:
  ButtonPeer(Win32Backend& backend, Button& button, HWND parent, HFONT font)
      : WindowPeer(backend, button, parent, font, ChildArgs(button, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP)),
        button_(button) {
    if (button_.icon()) ShowIcon();
  }
  void Changed(Prop prop) override {
    if (prop == Prop::kIcon) ShowIcon();
    else WindowPeer::Changed(prop);
  }
  void OnCommand(WORD code) override {
    if (code == BN_CLICKED) Guard([this] { button_.Click(); });
  }

 private:
  // Version 6 of the common controls draws the image beside the caption.
  void ShowIcon() {
    SendMessageW(hwnd(), BM_SETIMAGE, IMAGE_ICON, static_cast<LPARAM>(button_.icon()));
  }
  Button& button_;
};

// Not the automatic styles: the framework owns the state, the window shows it.
template <typename T, DWORD kStyle>
class TogglePeer : public WindowPeer {
 public:
  TogglePeer(Win32Backend& backend, T& toggle, HWND parent, HFONT font)
      : WindowPeer(backend, toggle, parent, font, ChildArgs(toggle, L"BUTTON", kStyle | WS_TABSTOP)),
        toggle_(toggle) {
    ShowChecked();
  }
  void Changed(Prop prop) override {
    if (prop == Prop::kChecked) ShowChecked();
    else WindowPeer::Changed(prop);
  }
  void OnCommand(WORD code) override {
    if (code == BN_CLICKED) Guard([this] { toggle_.Click(); });
  }
  void Observe(UINT msg, WPARAM wp, LPARAM lp) override {
    WindowPeer::Observe(msg, wp, lp);
    if (msg != BM_SETCHECK) return;
    // Ticked by someone else: the same setter as a click, handler included.
    const bool checked = SendMessageW(hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED;
    Follow([this, checked] { toggle_.SetChecked(checked); });
  }

 private:
  void ShowChecked() {
    SendMessageW(hwnd(), BM_SETCHECK, toggle_.checked() ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  T& toggle_;
};
using CheckBoxPeer = TogglePeer<CheckBox, BS_CHECKBOX>;
using RadioButtonPeer = TogglePeer<RadioButton, BS_RADIOBUTTON>;

// --- edits and labels ---

class EditPeer : public WindowPeer {
 public:
  EditPeer(Win32Backend& backend, Edit& edit, HWND parent, HFONT font)
      : WindowPeer(backend, edit, parent, font,
                   ChildArgs(edit, L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP | (edit.read_only() ? ES_READONLY : 0),
                             WS_EX_CLIENTEDGE)),
        edit_(edit) {}
  void OnCommand(WORD code) override {
    if (code == EN_CHANGE && !edit_.read_only()) {
      std::wstring text = WindowText();
      Guard([this, &text] { edit_.SetText(std::move(text)); });
    }
  }
  void Changed(Prop prop) override {
    if (prop == Prop::kReadOnly) SendMessageW(hwnd(), EM_SETREADONLY, edit_.read_only(), 0);
    else WindowPeer::Changed(prop);
  }
  void Observe(UINT msg, WPARAM wp, LPARAM lp) override {
    WindowPeer::Observe(msg, wp, lp);
    if (msg != EM_SETREADONLY) return;
    const bool read_only = (GetWindowLongPtrW(hwnd(), GWL_STYLE) & ES_READONLY) != 0;
    Follow([this, read_only] { edit_.SetReadOnly(read_only); });
  }
  HBRUSH OnCtlColor(HDC dc, Color) override {
    // A read-only edit that is enabled still looks like a field, not like the form.
    if (!edit_.enabled()) return nullptr;
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_WINDOW);
  }

 private:
  Edit& edit_;
};

// A label grows to the width of its text, as a label sized to its caption does:
// the layout's widths were measured at 96 DPI, and text does not scale exactly
// with the display, so at 150 % a caption could otherwise lose its last letter.
class LabelPeer : public WindowPeer {
 public:
  LabelPeer(Win32Backend& backend, Label& label, HWND parent, HFONT font)
      : WindowPeer(backend, label, parent, font, ChildArgs(label, L"STATIC", SS_LEFTNOWORDWRAP)) {
    FitText();
  }
  void Changed(Prop prop) override {
    WindowPeer::Changed(prop);
    if (prop == Prop::kCaption || prop == Prop::kBounds) FitText();
  }
  void Observe(UINT msg, WPARAM wp, LPARAM lp) override {
    WindowPeer::Observe(msg, wp, lp);
    if (msg == WM_SETFONT) FitText();
  }

 private:
  void FitText() {
    const std::wstring text = WindowText();
    HDC dc = GetDC(hwnd());
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd(), WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(hwnd(), dc);
    const int width = ToDevice(control_.bounds().width);
    const int height = ToDevice(control_.bounds().height);
    if (extent.cx <= width) {
      RECT now{};
      GetWindowRect(hwnd(), &now);
      if (now.right - now.left == width) return;
    }
    SetWindowPos(hwnd(), nullptr, 0, 0, extent.cx > width ? extent.cx : width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
};

class GroupBoxPeer : public WindowPeer {
 public:
  GroupBoxPeer(Win32Backend& backend, GroupBox& box, HWND parent, HFONT font)
      : WindowPeer(backend, box, parent, font, ChildArgs(box, L"BUTTON", BS_GROUPBOX | WS_CLIPSIBLINGS)) {}
};

// --- combo boxes ---

// The window's height includes the drop-down list; the control's is the field's.
constexpr int kDropDownHeight = 160;

Rect WithDropDown(Rect r) {
  r.height += ToDevice(kDropDownHeight);
  return r;
}

class ComboBoxPeer : public WindowPeer {
 public:
  ComboBoxPeer(Win32Backend& backend, ComboBox& combo, HWND parent, HFONT font)
      : WindowPeer(backend, combo, parent, font, ComboArgs(combo)), combo_(combo) {
    FitField();
    ShowItems();
  }
  void Changed(Prop prop) override {
    switch (prop) {
      case Prop::kItems: ShowItems(); break;
      case Prop::kItemIndex: ShowIndex(); break;
      case Prop::kCaption:
        if (combo_.editable()) WindowPeer::Changed(prop);
        break;
      case Prop::kBounds: {
        const Rect b = WithDropDown(ToDevice(combo_.bounds()));
        MoveWindow(hwnd(), b.left, b.top, b.width, b.height, TRUE);
        FitField();
        UpdateTool();
        break;
      }
      default: WindowPeer::Changed(prop);
    }
  }
  void OnCommand(WORD code) override {
    if (code == CBN_SELCHANGE) {
      // A choice made by a message (CB_SETCURSEL, seen in Observe) is in the
      // core already: the handler runs once per real change.
      const int index = static_cast<int>(SendMessageW(hwnd(), CB_GETCURSEL, 0, 0));
      if (index != combo_.item_index()) Guard([this, index] { combo_.Select(index); });
    } else if (code == CBN_EDITCHANGE) {
      std::wstring text = WindowText();
      Guard([this, &text] { combo_.SetCaption(std::move(text)); });
    }
  }
  void Observe(UINT msg, WPARAM wp, LPARAM lp) override {
    WindowPeer::Observe(msg, wp, lp);
    if (msg != CB_SETCURSEL) return;
    // Chosen by someone else: taken as the user's choice. Our own selection
    // finds the core already there.
    const int index = static_cast<int>(SendMessageW(hwnd(), CB_GETCURSEL, 0, 0));
    if (index != combo_.item_index()) Follow([this, index] { combo_.Select(index); });
  }

 private:
  // A list without a text field draws its items itself, so that each item of
  // the open list is as high as a fingertip needs (the system makes them only
  // as high as the font); the items keep their strings for screen readers.
  static constexpr DWORD kListStyle = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
  static constexpr int kItemHeight = 28;  // 96-DPI units

  bool OnDrawItem(const DRAWITEMSTRUCT& item) override {
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    std::wstring text;
    if (item.itemID != static_cast<UINT>(-1)) {
      const LRESULT length = SendMessageW(hwnd(), CB_GETLBTEXTLEN, item.itemID, 0);
      if (length > 0) {
        text.resize(static_cast<size_t>(length) + 1);
        SendMessageW(hwnd(), CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length));
      }
    }
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC,
                 GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text_rect = item.rcItem;
    text_rect.left += ToDevice(3);
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &text_rect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) DrawFocusRect(item.hDC, &item.rcItem);
    return true;
  }

  static CreateArgs ComboArgs(ComboBox& combo) {
    WindowPeer::CreateArgs args = ChildArgs(
        combo, L"COMBOBOX", WS_VSCROLL | WS_TABSTOP | CBS_AUTOHSCROLL | (combo.editable() ? CBS_DROPDOWN : kListStyle));
    args.rect = WithDropDown(args.rect);
    return args;
  }
  // The closed box is as high as its bounds say (the system sizes it by the
  // font otherwise): a field a fingertip can hit.
  void FitField() {
    const int frame = 2 * GetSystemMetrics(SM_CYEDGE) + 2;
    const int field = ToDevice(combo_.bounds().height) - frame;
    if (field > 0) SendMessageW(hwnd(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    if (!combo_.editable()) SendMessageW(hwnd(), CB_SETITEMHEIGHT, 0, ToDevice(kItemHeight));
  }
  void ShowItems() {
    SendMessageW(hwnd(), CB_RESETCONTENT, 0, 0);
    for (const std::wstring& item : combo_.items()) {
      SendMessageW(hwnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    ShowIndex();
  }
  void ShowIndex() {
    SendMessageW(hwnd(), CB_SETCURSEL, static_cast<WPARAM>(combo_.item_index()), 0);
    // No item selected clears the field; an editable one keeps its text.
    if (combo_.item_index() < 0 && combo_.editable()) SetWindowTextW(hwnd(), combo_.caption().c_str());
  }
  ComboBox& combo_;
};

// --- scroll bars ---

class ScrollBarPeer : public WindowPeer {
 public:
  ScrollBarPeer(Win32Backend& backend, ScrollBar& bar, HWND parent, HFONT font)
      : WindowPeer(backend, bar, parent, font, ChildArgs(bar, L"SCROLLBAR", SBS_HORZ | WS_TABSTOP)), bar_(bar) {
    ShowState();
  }
  void Changed(Prop prop) override {
    if (prop == Prop::kRange || prop == Prop::kPosition) ShowState();
    else WindowPeer::Changed(prop);
  }
  void OnScroll(WORD code) override {
    int position = bar_.position();
    switch (code) {
      case SB_LINELEFT:
      case SB_PAGELEFT: position -= 1; break;
      case SB_LINERIGHT:
      case SB_PAGERIGHT: position += 1; break;
      case SB_LEFT: position = bar_.min(); break;
      case SB_RIGHT: position = bar_.max(); break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(hwnd(), SB_CTL, &info);
        position = info.nTrackPos;
        break;
      }
      default: return;
    }
    Guard([this, position] { bar_.SetPosition(position); });
  }
  void Observe(UINT msg, WPARAM wp, LPARAM lp) override {
    WindowPeer::Observe(msg, wp, lp);
    if (msg != SBM_SETPOS && msg != SBM_SETSCROLLINFO && msg != SBM_SETRANGE && msg != SBM_SETRANGEREDRAW) return;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_POS;
    GetScrollInfo(hwnd(), SB_CTL, &info);
    if (info.nMin == bar_.min() && info.nMax == bar_.max() && info.nPos == bar_.position()) return;
    Follow([this, &info] {
      if (info.nMin != bar_.min() || info.nMax != bar_.max()) bar_.SetRange(info.nMin, info.nMax);
      bar_.SetPosition(info.nPos);
    });
  }

 private:
  void ShowState() {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_POS;
    info.nMin = bar_.min();
    info.nMax = bar_.max();
    info.nPos = bar_.position();
    SetScrollInfo(hwnd(), SB_CTL, &info, TRUE);
  }
  ScrollBar& bar_;
};

std::unique_ptr<WindowPeer> MakePeer(Win32Backend& backend, Control& c, HWND parent, HFONT font) {
  switch (c.kind()) {
    case Kind::kForm: return FormPeer::Create(backend, static_cast<Form&>(c));
    case Kind::kPageControl: return std::make_unique<TabPeer>(backend, static_cast<PageControl&>(c), parent, font);
    case Kind::kTabSheet: return std::make_unique<SheetPeer>(backend, static_cast<TabSheet&>(c), parent, font);
    case Kind::kPanel: return std::make_unique<PanelPeer>(backend, static_cast<Panel&>(c), parent, font);
    case Kind::kButton: return std::make_unique<ButtonPeer>(backend, static_cast<Button&>(c), parent, font);
    case Kind::kCheckBox: return std::make_unique<CheckBoxPeer>(backend, static_cast<CheckBox&>(c), parent, font);
    case Kind::kRadioButton:
      return std::make_unique<RadioButtonPeer>(backend, static_cast<RadioButton&>(c), parent, font);
    case Kind::kEdit: return std::make_unique<EditPeer>(backend, static_cast<Edit&>(c), parent, font);
    case Kind::kLabel: return std::make_unique<LabelPeer>(backend, static_cast<Label&>(c), parent, font);
    case Kind::kComboBox: return std::make_unique<ComboBoxPeer>(backend, static_cast<ComboBox&>(c), parent, font);
    case Kind::kScrollBar:
      return std::make_unique<ScrollBarPeer>(backend, static_cast<ScrollBar&>(c), parent, font);
    case Kind::kGroupBox: return std::make_unique<GroupBoxPeer>(backend, static_cast<GroupBox&>(c), parent, font);
  }
  throw std::logic_error("Unknown control kind of " + c.name());
}

}  // namespace

void CreatePeers(Win32Backend& backend, Control& control, HWND parent, HFONT font) {
  std::unique_ptr<WindowPeer> made = MakePeer(backend, control, parent, font);
  WindowPeer* peer = made.get();
  if (auto* form = dynamic_cast<FormPeer*>(peer)) font = form->font();
  control.AttachPeer(std::move(made));
  for (Control* child : control.children()) CreatePeers(backend, *child, peer->hwnd(), font);
  // Siblings created later lie below; a frame must lie below what sits on it.
  for (Control* child : control.children()) {
    if (child->kind() == Kind::kGroupBox) {
      SetWindowPos(static_cast<WindowPeer*>(child->peer())->hwnd(), HWND_BOTTOM, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
  peer->ChildrenCreated();
}

void DestroyPeers(Control& control) {
  for (Control* child : control.children()) DestroyPeers(*child);
  control.DetachPeer();
}

}  // namespace fw::win32
