#include "framework/controls.h"

#include <algorithm>

namespace fw {

namespace {
Control* g_focused = nullptr;
}

Control* FocusedControl() { return g_focused; }
void SetFocusedControl(Control* control) { g_focused = control; }

Control::Control(Kind kind, Control* parent, std::string name)
    : kind_(kind), name_(std::move(name)), parent_(parent) {
  if (parent_) parent_->children_.push_back(this);
}

Control::~Control() {
  if (g_focused == this) g_focused = nullptr;
  peer_.reset();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  for (Control* child : children_) child->parent_ = nullptr;
}

void Control::Notify(Prop prop) {
  if (peer_ && !following_) peer_->Changed(prop);
}

void Control::FollowWindow(const std::function<void()>& change) {
  const bool outer = following_;
  following_ = true;
  try {
    change();
  } catch (...) {
    following_ = outer;
    throw;
  }
  following_ = outer;
}

void Control::SetHint(std::wstring hint) {
  if (hint == hint_) return;
  hint_ = std::move(hint);
  Notify(Prop::kHint);
}

void Control::SetCaption(std::wstring caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  Notify(Prop::kCaption);
}

void Control::SetBounds(Rect bounds) {
  if (bounds == bounds_) return;
  bounds_ = bounds;
  Notify(Prop::kBounds);
}

void Control::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // A disabled control cannot keep the focus. A real window reports its loss
  // itself; without one the core says so.
  if (!enabled_ && g_focused == this && !peer_) g_focused = nullptr;
  Notify(Prop::kEnabled);
}

void Control::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Notify(Prop::kVisible);
}

void Control::ApplyVisible(bool visible) {
  visible_ = visible;
  Notify(Prop::kVisible);
}

void Control::SetColor(Color color) {
  if (color == color_) return;
  color_ = color;
  Notify(Prop::kColor);
}

bool Control::Focused() const { return g_focused == this; }

void Control::SetFocus() {
  if (!enabled_) return;
  // With a window, the focus is the system's to give: the core learns it from
  // the window's focus message, not from having asked.
  if (peer_) {
    peer_->Changed(Prop::kFocus);
  } else {
    g_focused = this;
  }
}

void Edit::SetReadOnly(bool read_only) {
  if (read_only == read_only_) return;
  read_only_ = read_only;
  Notify(Prop::kReadOnly);
}

void Button::Click() {
  if (OnClick) OnClick();
}

void Button::SetIcon(std::uint64_t icon) {
  if (icon == icon_) return;
  icon_ = icon;
  Notify(Prop::kIcon);
}

void CheckBox::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  Notify(Prop::kChecked);
  if (OnClick) OnClick();
}

void RadioButton::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  Notify(Prop::kChecked);
  if (!checked_) return;
  if (parent()) {
    for (Control* sibling : parent()->children()) {
      if (sibling != this && sibling->kind() == Kind::kRadioButton) {
        static_cast<RadioButton*>(sibling)->SetChecked(false);
      }
    }
  }
  if (OnClick) OnClick();
}

void ComboBox::SetItems(std::vector<std::wstring> items) {
  items_ = std::move(items);
  if (item_index_ >= static_cast<int>(items_.size())) item_index_ = -1;
  Notify(Prop::kItems);
}

void ComboBox::SetItemIndex(int index) {
  if (index < -1 || index >= static_cast<int>(items_.size())) index = -1;
  if (index == item_index_) return;
  item_index_ = index;
  if (index >= 0) SetCaption(items_[static_cast<size_t>(index)]);
  Notify(Prop::kItemIndex);
}

void ComboBox::Select(int index) {
  SetItemIndex(index);
  if (OnChange) OnChange();
}

void ScrollBar::SetRange(int min, int max) {
  if (max < min) max = min;
  min_ = min;
  max_ = max;
  Notify(Prop::kRange);
  SetPosition(position_);
}

void ScrollBar::SetPosition(int position) {
  position = std::clamp(position, min_, max_);
  if (position == position_) return;
  position_ = position;
  Notify(Prop::kPosition);
  if (OnChange) OnChange();
}

void PageControl::SetActivePage(int index) {
  if (index == active_page_) return;
  active_page_ = index;
  Notify(Prop::kActivePage);
}

}  // namespace fw
