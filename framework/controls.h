// The small GUI framework the program is written against.
//
// Controls are ordinary objects that hold their state (caption, checked,
// position, items, ...). A backend mirrors that state into something real: the
// Win32 backend creates standard windows, the headless backend creates nothing,
// so tests can build the forms, click and fire timers without any window.
//
// Contract:
// - Setting state from code and a user's action go through the same setter and
//   fire the same handler, only when the state really changes (a radio button
//   that becomes checked, a scroll position that moves, ...). Button::Click and
//   friends are the user's actions.
// - Handlers run on the main thread and may throw; the exception travels to
//   whoever delivered the event (the backend's message dispatch, a timer, the
//   worker hand-over), which reports it through Application::HandleException.
// - A control's parent owns nothing: the owning form keeps its controls as
//   members, created before and destroyed after their peers.
// - The real window is the truth. What the user, the system or another program
//   changes on it (shown, ticked, chosen, scrolled, text, focus, enabled) comes
//   back through FollowWindow and the same setters, handlers included; a setter
//   called by the program always acts on the window.
// - Keyboard focus is what the system reports. SetFocus asks the window for it;
//   only without a window (the headless backend) does the core grant it itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fw {

// Units: a child control's bounds and a form's client size are in 96-DPI units
// (the Win32 side scales them to the system's DPI); a form's own bounds, its
// place on the screen when it has one, are in device pixels.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// 0x00BBGGRR as on Win32; values with the top byte 0xFF name a system colour
// by its index (COLOR_3DLIGHT and friends).
using Color = std::uint32_t;
constexpr Color Rgb(int r, int g, int b) {
  return static_cast<Color>(r) | (static_cast<Color>(g) << 8) | (static_cast<Color>(b) << 16);
}
constexpr Color SystemColor(int index) { return 0xFF000000u | static_cast<Color>(index); }
constexpr Color kClSilver = Rgb(192, 192, 192);
constexpr Color kCl3DLight = SystemColor(22);  // COLOR_3DLIGHT
constexpr Color kClBtnFace = SystemColor(15);  // COLOR_BTNFACE

// Held keys and mouse buttons of a key event.
struct ShiftState {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  bool left = false;
  bool right = false;
  bool middle = false;
  bool dbl = false;
};

enum class Kind { kForm, kPageControl, kTabSheet, kButton, kCheckBox, kRadioButton, kEdit, kLabel,
                  kComboBox, kScrollBar, kPanel, kGroupBox };

// Which piece of state changed; the backend updates that piece only.
enum class Prop { kCaption, kBounds, kEnabled, kVisible, kChecked, kText, kItems, kItemIndex,
                  kPosition, kRange, kActivePage, kColor, kFocus, kZOrder, kReadOnly, kHint, kFont, kIcon };

class Control;

class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual void Changed(Prop prop) = 0;
  // The system's handle of the real window, as a number; 0 for none.
  virtual std::uint64_t Handle() const { return 0; }
};

class Control {
 public:
  Control(Kind kind, Control* parent, std::string name);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Kind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  Control* parent() const { return parent_; }
  const std::vector<Control*>& children() const { return children_; }

  const std::wstring& caption() const { return caption_; }
  void SetCaption(std::wstring caption);
  Rect bounds() const { return bounds_; }
  void SetBounds(Rect bounds);
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool visible() const { return visible_; }
  void SetVisible(bool visible);
  Color color() const { return color_; }
  void SetColor(Color color);
  // Tooltip text; empty for none.
  const std::wstring& hint() const { return hint_; }
  void SetHint(std::wstring hint);

  // Keyboard focus: the control whose window holds the focus.
  bool Focused() const;
  void SetFocus();

  // The peer's way in: `change` calls the ordinary setters for a state the real
  // window already has, so they run their handlers but do not send the state
  // back to this control's window.
  void FollowWindow(const std::function<void()>& change);

  ControlPeer* peer() const { return peer_.get(); }
  void AttachPeer(std::unique_ptr<ControlPeer> peer) { peer_ = std::move(peer); }
  void DetachPeer() { peer_.reset(); }

 protected:
  void Notify(Prop prop);
  // Sends the shown state to the window even when the core already holds it:
  // something else may have changed the window since.
  void ApplyVisible(bool visible);

 private:
  Kind kind_;
  std::string name_;
  Control* parent_;
  std::vector<Control*> children_;
  std::wstring caption_;
  std::wstring hint_;
  Rect bounds_;
  bool enabled_ = true;
  bool visible_ = true;
  Color color_ = kClBtnFace;
  std::unique_ptr<ControlPeer> peer_;
  bool following_ = false;
};

// The control that holds the keyboard focus, or null. The Win32 backend keeps
// it current from the system's focus messages; headless tests set it with
// SetFocus.
Control* FocusedControl();
void SetFocusedControl(Control* control);

class Button : public Control {
 public:
  Button(Control* parent, std::string name) : Control(Kind::kButton, parent, std::move(name)) {}
  std::function<void()> OnClick;
  void Click();  // the user's click
  // A system icon shown before the caption; the button does not own it. 0: none.
  std::uint64_t icon() const { return icon_; }
  void SetIcon(std::uint64_t icon);

 private:
  std::uint64_t icon_ = 0;
};

class CheckBox : public Control {
 public:
  CheckBox(Control* parent, std::string name) : Control(Kind::kCheckBox, parent, std::move(name)) {}
  bool checked() const { return checked_; }
  // Runs OnClick when the state changes, as a click would.
  void SetChecked(bool checked);
  void Click() { SetChecked(!checked_); }
  std::function<void()> OnClick;

 private:
  bool checked_ = false;
};

// Radio buttons with the same parent form one exclusive group.
class RadioButton : public Control {
 public:
  RadioButton(Control* parent, std::string name)
      : Control(Kind::kRadioButton, parent, std::move(name)) {}
  bool checked() const { return checked_; }
  // Checking clears the siblings and runs OnClick; checking a checked button,
  // or unchecking, runs nothing.
  void SetChecked(bool checked);
  void Click() { SetChecked(true); }
  std::function<void()> OnClick;

 private:
  bool checked_ = false;
};

class Edit : public Control {
 public:
  Edit(Control* parent, std::string name) : Control(Kind::kEdit, parent, std::move(name)) {}
  const std::wstring& text() const { return caption(); }
  void SetText(std::wstring text) { SetCaption(std::move(text)); }
  bool read_only() const { return read_only_; }
  void SetReadOnly(bool read_only);

 private:
  bool read_only_ = false;
};

class Label : public Control {
 public:
  Label(Control* parent, std::string name) : Control(Kind::kLabel, parent, std::move(name)) {}
};

class ComboBox : public Control {
 public:
  ComboBox(Control* parent, std::string name) : Control(Kind::kComboBox, parent, std::move(name)) {}
  const std::vector<std::wstring>& items() const { return items_; }
  void SetItems(std::vector<std::wstring> items);
  int item_index() const { return item_index_; }  // -1: none selected
  void SetItemIndex(int index);
  bool editable() const { return editable_; }
  void SetEditable(bool editable) { editable_ = editable; }
  // The user's choice of an item: selects it and runs OnChange.
  void Select(int index);
  std::function<void()> OnChange;

 private:
  std::vector<std::wstring> items_;
  int item_index_ = -1;
  bool editable_ = false;
};

class ScrollBar : public Control {
 public:
  ScrollBar(Control* parent, std::string name) : Control(Kind::kScrollBar, parent, std::move(name)) {}
  int min() const { return min_; }
  int max() const { return max_; }
  int position() const { return position_; }
  void SetRange(int min, int max);
  // Held within the range; runs OnChange when the position moves.
  void SetPosition(int position);
  std::function<void()> OnChange;

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
};

class Panel : public Control {
 public:
  Panel(Control* parent, std::string name) : Control(Kind::kPanel, parent, std::move(name)) {}
};

class GroupBox : public Control {
 public:
  GroupBox(Control* parent, std::string name) : Control(Kind::kGroupBox, parent, std::move(name)) {}
};

class TabSheet : public Control {
 public:
  TabSheet(Control* parent, std::string name) : Control(Kind::kTabSheet, parent, std::move(name)) {}
};

// Holds TabSheets (its children, in tab order); one is shown at a time.
class PageControl : public Control {
 public:
  PageControl(Control* parent, std::string name)
      : Control(Kind::kPageControl, parent, std::move(name)) {}
  int active_page() const { return active_page_; }
  void SetActivePage(int index);
  // The height of a tab in 96-DPI units, taken when the window is made; 0
  // leaves it to the system (the font's).
  int tab_height() const { return tab_height_; }
  void SetTabHeight(int height) { tab_height_ = height; }

 private:
  int active_page_ = 0;
  int tab_height_ = 0;
};

}  // namespace fw
