// What the two key-binding tabs have in common: rows of a check box, a
// read-only edit and a button that opens the key picker, one row per binding,
// and what the window does with them (the filling at start and after Cancel,
// Save's copy of the ticks, the key capture by example, the picker's result).
// Each tab (ui/buttons_tab.h, ui/cd_buttons_tab.h) owns its controls and adds
// its rows here, in the record's order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/key_names.h"
#include "core/program.h"
#include "framework/controls.h"
#include "settings/profiles.h"
#include "settings/settings.h"
#include "ui/key_list.h"
#include "ui/profile_bar.h"

namespace zx {

class BindingTab {
 public:
  struct Row {
    Binding binding;
    fw::CheckBox* check;
    fw::Edit* edit;
    fw::Button* pick;  // opens the key picker for the row
  };

  // "Сохранить" and "Отменить" of this tab: they act on every tab, so the
  // window that holds them all answers.
  std::function<void()> OnSave;
  std::function<void()> OnCancel;
  // A row's pick button: the window opens the key picker for `binding`.
  std::function<void(Binding binding)> OnPick;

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
  // The binding takes `key` with `mods` in place of any program, shown as
  // the key capture shows it (no blank; nothing at all for key 0, no key). In
  // force at once, stored by the next save.
  void Bind(Binding binding, std::uint8_t key, std::uint8_t mods);
  // The binding brings up the program of command line `run` instead.
  void BindRun(Binding binding, std::wstring run);
  // The row's double binding: `twice`, or with a `run` that is not empty that
  // program (`twice` then says only whether it is on).
  void BindDouble(Binding binding, const ButtonBinding& twice, std::wstring run);

  // Where the rows find the profile they show and change: null for the
  // default profile, the record itself. Asked at every use, so that a reload
  // or a new profile never leaves the rows holding one that has gone.
  void FollowProfile(std::function<Profile*()> edited) { edited_ = std::move(edited); }
  // The rows show the edited profile: a row that it leaves to the default
  // shows the default's binding with `default_note` after it; the first
  // change of such a row makes it the profile's own, starting from what was shown.
  void ShowProfile(std::wstring default_note);
  // The row's binding as the edited profile has it in force, and every
  // value as it has them (the record's own for the default profile).
  ButtonBinding Shown(Binding binding) const;
  SettingsRecord ShownRecord() const;
  // The edited profile leaves the row to the default profile again.
  void UseDefault(Binding binding);
  bool editing_profile() const { return Edited() != nullptr; }

  // The choice of the profile being edited, beside the rows.
  ProfileBar& profile() { return *profile_bar_; }

  const std::vector<Row>& rows() const { return rows_; }
  // The order the key picker offers this tab's keys in.
  KeyOrder order() const { return order_; }
  // The name the edits show for `key`, in the current keyboard layout.
  std::wstring KeyName(std::uint16_t key) const { return zx::KeyName(key, layout_char_); }

 protected:
  BindingTab(Settings& settings, LayoutCharacterFn layout_char, KeyOrder order);
  ~BindingTab() = default;
  BindingTab(const BindingTab&) = delete;
  BindingTab& operator=(const BindingTab&) = delete;

  void AddRow(Binding binding, fw::CheckBox& check, fw::Edit& edit, fw::Button& pick);
  // Made once the tab's own controls are: the Tab key reaches it after them.
  void AddProfileBar(fw::TabSheet& sheet, const std::string& suffix);
  // A binding check box's click: the edit and the pick button follow the
  // tick, and the enable flag is in force for the very next button report
  // (stored by the next save).
  void BindingSwitch(Binding binding);
  // A row at `top`: the check box with its caption, the edit (which shows the
  // binding and takes the key capture, and which the user cannot type into)
  // and the pick button, each 28 units high; rows kRowPitch apart.
  static constexpr int kRowPitch = 34;
  static void PlaceRow(fw::CheckBox& check, fw::Edit& edit, fw::Button& pick, int top);
  // Save and Cancel side by side at `top`, at the same place on either tab.
  static void PlaceSaveAndCancel(fw::Button& save, fw::Button& cancel, int top);

  Settings& settings_;

 public:
  // What stands between a row's single and double binding, in the language shown.
  void SetDoubleMark(std::wstring mark) { double_mark_ = std::move(mark); }

 private:
  // A row as in force: a program in its keystroke's place, and its double
  // binding after the single one.
  std::wstring WithProgramAndDouble(Binding binding, std::wstring text) const;
  // The edit and the pick button of a row take input exactly while it is on.
  static void EnableRow(const Row& row, bool on);
  void Bind(Binding binding, std::uint8_t key, std::uint8_t mods, const std::wstring& name);
  // Where a change of the row goes: the record, or the edited profile's
  // values, which from then on hold the whole row.
  SettingsRecord& TargetRecord(Binding binding);
  ButtonBinding& Target(Binding binding) { return TargetRecord(binding).bindings[binding]; }
  void ShowRow(Binding binding);
  void ShowRow(const Row& row);

  Profile* Edited() const { return edited_ ? edited_() : nullptr; }

  std::unique_ptr<ProfileBar> profile_bar_;
  std::function<Profile*()> edited_;
  std::wstring default_note_;
  std::wstring double_mark_;

  LayoutCharacterFn layout_char_;
  KeyOrder order_;
  std::vector<Row> rows_;
};

// What the filling and Cancel show for a binding: modifier text, a blank, key
// name ("CTRL+SHIFT+ A"; a single blank for a binding never set).
std::wstring BindingText(const ButtonBinding& binding, const std::wstring& key_name);

}  // namespace zx
