#include "ui/binding_tab.h"

#include <utility>

#include "core/keys.h"
#include "ui/key_picker.h"
#include "ui/place.h"

namespace zx {

BindingTab::BindingTab(Settings& settings, LayoutCharacterFn layout_char, KeyOrder order)
    : settings_(settings), layout_char_(std::move(layout_char)), order_(order) {}

void BindingTab::AddProfileBar(fw::TabSheet& sheet, const std::string& suffix) {
  profile_bar_ = std::make_unique<ProfileBar>(sheet, suffix);
}

void BindingTab::ShowProfile(std::wstring default_note) {
  default_note_ = std::move(default_note);
  TickBindings();
  ShowBindingTexts();
  EnableBindingEdits();
}

ButtonBinding BindingTab::Shown(Binding binding) const { return ShownRecord().bindings[binding]; }

SettingsRecord BindingTab::ShownRecord() const { return InForce(settings_.record(), Edited()); }

SettingsRecord& BindingTab::TargetRecord(Binding binding) {
  Profile* profile = Edited();
  if (!profile) return settings_.record();
  profile->HoldRowAsIn(binding, ShownRecord());
  return profile->values;
}

void BindingTab::UseDefault(Binding binding) {
  Profile* profile = Edited();
  if (!profile) return;
  profile->ReleaseRow(binding);
  for (const Row& row : rows_) {
    if (row.binding != binding) continue;
    row.check->SetChecked(Shown(binding).enabled != 0);
    ShowRow(row);
    EnableRow(row, row.check->checked());
  }
}

void BindingTab::ShowRow(const Row& row) {
  const ButtonBinding binding = Shown(row.binding);
  std::wstring text = BindingText(binding, KeyName(binding.key));
  text = WithProgramAndDouble(row.binding, std::move(text));
  const Profile* profile = Edited();
  if (profile && !profile->HoldsRow(row.binding)) text += default_note_;
  row.edit->SetText(std::move(text));
}

std::wstring BindingTab::WithProgramAndDouble(Binding binding, std::wstring text) const {
  const SettingsRecord record = ShownRecord();
  if (!record.runs[binding].empty()) text = ProgramName(record.runs[binding]);
  const ButtonBinding& twice = record.doubles[binding];
  if (!twice.enabled) return text;
  const std::wstring& run = record.doubleRuns[binding];
  return text + double_mark_ + (run.empty() ? StatToStr(twice.mods) + KeyName(twice.key) : ProgramName(run));
}

void BindingTab::AddRow(Binding binding, fw::CheckBox& check, fw::Edit& edit, fw::Button& pick) {
  rows_.push_back({binding, &check, &edit, &pick});
  pick.OnClick = [this, binding] {
    if (OnPick) OnPick(binding);
  };
  // A binding starts switched off, its edit with it.
  EnableRow(rows_.back(), false);
}

void BindingTab::EnableRow(const Row& row, bool on) {
  row.edit->SetEnabled(on);
  row.pick->SetEnabled(on);
}

void BindingTab::PlaceRow(fw::CheckBox& check, fw::Edit& edit, fw::Button& pick, int top) {
  Place(check, 16, top, 150, 28);
  Place(edit, 176, top, 320, 28);
  edit.SetReadOnly(true);
  Place(pick, 504, top, 120, 28);
}

void BindingTab::PlaceSaveAndCancel(fw::Button& save, fw::Button& cancel, int top) {
  Place(save, 216, top, 112, 32);
  Place(cancel, 344, top, 112, 32);
}

void BindingTab::BindingSwitch(Binding binding) {
  for (const Row& row : rows_) {
    if (row.binding != binding) continue;
    const bool ticked = row.check->checked();
    EnableRow(row, ticked);
    // The filling ticks what is shown already: only a real change makes a
    // profile's row its own.
    if ((Shown(binding).enabled != 0) == ticked) continue;
    Target(binding).enabled = ticked ? 1 : 0;
    ShowRow(row);
  }
}

void BindingTab::TickBindings() {
  for (const Row& row : rows_) row.check->SetChecked(Shown(row.binding).enabled != 0);
}

void BindingTab::ShowBindingTexts() {
  for (const Row& row : rows_) ShowRow(row);
}

void BindingTab::EnableBindingEdits() {
  for (const Row& row : rows_) EnableRow(row, row.check->checked());
}

void BindingTab::StoreTicks() {
  for (const Row& row : rows_) {
    if ((Shown(row.binding).enabled != 0) != row.check->checked()) Target(row.binding).enabled = row.check->checked() ? 1 : 0;
  }
}

bool BindingTab::Capture(std::uint16_t& key, const std::wstring& name, fw::ShiftState shift) {
  for (const Row& row : rows_) {
    if (!row.edit->Focused() || !row.edit->enabled()) continue;
    // A key pressed into the row replaces a program bound there, as a key
    // picked for it does.
    TargetRecord(row.binding).runs[row.binding].clear();
    Bind(row.binding, static_cast<std::uint8_t>(key & 0xFF), ShiftStat(shift), name);
    // Taken: neither the edit nor the system acts on it too (Vol+ raises no volume).
    key = 0;
    return true;
  }
  return false;
}

void BindingTab::Bind(Binding binding, std::uint8_t key, std::uint8_t mods) {
  TargetRecord(binding).runs[binding].clear();
  Bind(binding, key, mods, KeyName(key));
}

void BindingTab::BindRun(Binding binding, std::wstring run) {
  TargetRecord(binding).runs[binding] = std::move(run);
  ShowRow(binding);
}

void BindingTab::BindDouble(Binding binding, const ButtonBinding& twice, std::wstring run) {
  const SettingsRecord shown = ShownRecord();
  if (shown.doubles[binding] == twice && shown.doubleRuns[binding] == run) return;
  SettingsRecord& target = TargetRecord(binding);
  target.doubles[binding] = twice;
  target.doubleRuns[binding] = std::move(run);
  ShowRow(binding);
}

void BindingTab::ShowRow(Binding binding) {
  for (const Row& row : rows_) {
    if (row.binding == binding) ShowRow(row);
  }
}

void BindingTab::Bind(Binding binding, std::uint8_t key, std::uint8_t mods, const std::wstring& name) {
  for (const Row& row : rows_) {
    if (row.binding != binding) continue;
    ButtonBinding& stored = Target(binding);
    stored.key = key;
    stored.mods = key == 0 ? 0 : mods;
    row.edit->SetText(WithProgramAndDouble(binding, StatToStr(stored.mods) + name));
  }
}

std::wstring BindingText(const ButtonBinding& binding, const std::wstring& key_name) {
  return StatToStr(binding.mods) + L" " + key_name;
}

}  // namespace zx
