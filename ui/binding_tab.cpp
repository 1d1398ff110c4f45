#include "ui/binding_tab.h"

#include <utility>

#include "core/keys.h"
#include "ui/place.h"

namespace zx {

BindingTab::BindingTab(Settings& settings, LayoutCharacterFn layout_char)
    : settings_(settings), layout_char_(std::move(layout_char)) {}

void BindingTab::AddRow(Binding binding, fw::CheckBox& check, fw::Edit& edit) {
  rows_.push_back({binding, &check, &edit});
  // A binding starts switched off, its edit with it.
  edit.SetEnabled(false);
}

void BindingTab::PlaceEdit(fw::Edit& edit, int left, int top, int width, int height) {
  Place(edit, left, top, width, height);
  edit.SetReadOnly(true);
}

void BindingTab::BindingSwitch(Binding binding) {
  for (const Row& row : rows_) {
    if (row.binding != binding) continue;
    const bool ticked = row.check->checked();
    row.edit->SetEnabled(ticked);
    settings_.record().bindings[binding].enabled = ticked ? 1 : 0;
  }
}

void BindingTab::TickBindings() {
  for (const Row& row : rows_) row.check->SetChecked(settings_.record().bindings[row.binding].enabled != 0);
}

void BindingTab::ShowBindingTexts() {
  for (const Row& row : rows_) {
    const ButtonBinding& binding = settings_.record().bindings[row.binding];
    row.edit->SetText(BindingText(binding, KeyName(binding.key)));
  }
}

void BindingTab::EnableBindingEdits() {
  for (const Row& row : rows_) row.edit->SetEnabled(row.check->checked());
}

void BindingTab::StoreTicks() {
  for (const Row& row : rows_) settings_.record().bindings[row.binding].enabled = row.check->checked() ? 1 : 0;
}

bool BindingTab::Capture(std::uint16_t& key, const std::wstring& name, fw::ShiftState shift) {
  for (const Row& row : rows_) {
    if (!row.edit->Focused() || !row.edit->enabled()) continue;
    ButtonBinding& binding = settings_.record().bindings[row.binding];
    binding.mods = ShiftStat(shift);
    binding.key = static_cast<std::uint8_t>(key & 0xFF);
    row.edit->SetText(StatToStr(binding.mods) + name);
    // Taken: neither the edit nor the system acts on it too (Vol+ raises no volume).
    key = 0;
    return true;
  }
  return false;
}

std::wstring BindingText(const ButtonBinding& binding, const std::wstring& key_name) {
  return StatToStr(binding.mods) + L" " + key_name;
}

}  // namespace zx
