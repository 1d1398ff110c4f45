// What the two key-binding tabs have in common: rows of a check box and a
// read-only edit, one row per binding, and what the window does with them (the
// filling at start and after Cancel, Save's copy of the ticks, the key capture
// by example). Each tab (ui/buttons_tab.h, ui/cd_buttons_tab.h) owns its
// controls and adds its rows here, in the record's order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/key_names.h"
#include "core/program.h"
#include "framework/controls.h"
#include "settings/settings.h"

namespace zx {

class BindingTab {
 public:
  struct Row {
    Binding binding;
    fw::CheckBox* check;
    fw::Edit* edit;
  };

  // "Сохранить" and "Отменить" of this tab: they act on every tab, so the
  // window that holds them all answers.
  std::function<void()> OnSave;
  std::function<void()> OnCancel;

  // The filling's steps and Cancel's: the ticks from the enable flags (a tick
  // that changes runs the row's switch, as a click would), the binding texts
  // with the blank, and each edit enabled exactly while its box is ticked.
  void TickBindings();
  void ShowBindingTexts();
  void EnableBindingEdits();
  // Save's first step: the ticks into the enable flags.
  void StoreTicks();
  // The key capture (FormKeyDown's last steps): the focused, enabled edit of
  // this tab takes `key`, already named `name`, with the held modifiers. True
  // when one did; `key` is then 0, taken from the edit and the system.
  bool Capture(std::uint16_t& key, const std::wstring& name, fw::ShiftState shift);

  const std::vector<Row>& rows() const { return rows_; }
  // The name the edits show for `key`, in the current keyboard layout.
  std::wstring KeyName(std::uint16_t key) const { return zx::KeyName(key, layout_char_); }

 protected:
  BindingTab(Settings& settings, LayoutCharacterFn layout_char);
  ~BindingTab() = default;
  BindingTab(const BindingTab&) = delete;
  BindingTab& operator=(const BindingTab&) = delete;

  void AddRow(Binding binding, fw::CheckBox& check, fw::Edit& edit);
  // A binding check box's click: the edit follows the tick, and the enable
  // flag is in force for the very next button report (stored by the next save).
  void BindingSwitch(Binding binding);
  // The edit's place; it shows the binding and takes the key capture, and the
  // user cannot type into it.
  static void PlaceEdit(fw::Edit& edit, int left, int top, int width, int height);

  Settings& settings_;

 private:
  LayoutCharacterFn layout_char_;
  std::vector<Row> rows_;
};

// What the filling and Cancel show for a binding: modifier text, a blank, key
// name ("CTRL+SHIFT+ A"; a single blank for a binding never set).
std::wstring BindingText(const ButtonBinding& binding, const std::wstring& key_name);

}  // namespace zx
