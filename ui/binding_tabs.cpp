// The key-binding tabs: their layout, the binding switches, Save, Cancel and
// the key capture by example.
#include "ui/binding_tabs.h"

#include "core/key_names.h"
#include "core/keys.h"
#include "ui/place.h"
#include "ui/settings_window.h"

namespace zx {

namespace {

void PlaceEdit(fw::Edit& edit, int left, int top) {
  Place(edit, left, top, 161, 24);
  // The user cannot type into it: it shows the binding and takes the key capture.
  edit.SetReadOnly(true);
}

}  // namespace

const std::array<BindingRow, kBindingCount> kBindingRows{{
    {MAP, &BindingTabs::CheckBox1, &SettingsWindow::CheckBox1Click, &BindingTabs::Edit1},
    {DEST, &BindingTabs::CheckBox2, &SettingsWindow::CheckBox2Click, &BindingTabs::Edit2},
    {MENU, &BindingTabs::CheckBox3, &SettingsWindow::CheckBox3Click, &BindingTabs::Edit3},
    {MAINT, &BindingTabs::CheckBox4, &SettingsWindow::CheckBox4Click, &BindingTabs::Edit4},
    {CALENDAR, &BindingTabs::CheckBox5, &SettingsWindow::CheckBox5Click, &BindingTabs::Edit5},
    {LANGUAGE, &BindingTabs::CheckBox6, &SettingsWindow::CheckBox6Click, &BindingTabs::Edit6},
    {FF, &BindingTabs::CheckBox8, &SettingsWindow::CheckBox8Click, &BindingTabs::Edit7},
    {RR, &BindingTabs::CheckBox9, &SettingsWindow::CheckBox9Click, &BindingTabs::Edit8},
    {FS, &BindingTabs::CheckBox10, &SettingsWindow::CheckBox10Click, &BindingTabs::Edit9},
    {RS, &BindingTabs::CheckBox11, &SettingsWindow::CheckBox11Click, &BindingTabs::Edit10},
}};

BindingTabs::BindingTabs(fw::TabSheet& main_buttons, fw::TabSheet& cd_buttons)
    : CheckBox1(&main_buttons, "CheckBox1"),
      Edit1(&main_buttons, "Edit1"),
      CheckBox2(&main_buttons, "CheckBox2"),
      Edit2(&main_buttons, "Edit2"),
      CheckBox3(&main_buttons, "CheckBox3"),
      Edit3(&main_buttons, "Edit3"),
      CheckBox4(&main_buttons, "CheckBox4"),
      Edit4(&main_buttons, "Edit4"),
      CheckBox5(&main_buttons, "CheckBox5"),
      Edit5(&main_buttons, "Edit5"),
      CheckBox6(&main_buttons, "CheckBox6"),
      Edit6(&main_buttons, "Edit6"),
      Button1(&main_buttons, "Button1"),
      Button2(&main_buttons, "Button2"),
      CheckBox8(&cd_buttons, "CheckBox8"),
      Edit7(&cd_buttons, "Edit7"),
      CheckBox9(&cd_buttons, "CheckBox9"),
      Edit8(&cd_buttons, "Edit8"),
      CheckBox10(&cd_buttons, "CheckBox10"),
      Edit9(&cd_buttons, "Edit9"),
      CheckBox11(&cd_buttons, "CheckBox11"),
      Edit10(&cd_buttons, "Edit10"),
      Button6(&cd_buttons, "Button6"),
      Button5(&cd_buttons, "Button5") {}

void BindingTabs::Layout() {
  Place(CheckBox1, 16, 24, 57, 17);
  Place(CheckBox2, 16, 56, 57, 17);
  Place(CheckBox3, 16, 88, 65, 17);
  Place(CheckBox4, 16, 120, 65, 17);
  Place(CheckBox5, 16, 152, 97, 17);
  Place(CheckBox6, 16, 185, 97, 17);
  PlaceEdit(Edit1, 120, 16);
  PlaceEdit(Edit2, 120, 48);
  PlaceEdit(Edit3, 120, 80);
  PlaceEdit(Edit4, 120, 112);
  PlaceEdit(Edit5, 120, 144);
  PlaceEdit(Edit6, 120, 178);
  Place(Button1, 48, 232, 75, 25);
  Place(Button2, 160, 232, 75, 25);

  Place(CheckBox8, 24, 40, 65, 17);
  Place(CheckBox9, 24, 72, 65, 17);
  Place(CheckBox10, 24, 104, 97, 17);
  Place(CheckBox11, 24, 136, 97, 17);
  PlaceEdit(Edit7, 120, 32);
  PlaceEdit(Edit8, 120, 64);
  PlaceEdit(Edit9, 120, 96);
  PlaceEdit(Edit10, 120, 128);
  Place(Button6, 56, 224, 75, 25);
  Place(Button5, 168, 224, 75, 25);

  // A binding starts switched off, its edit with it.
  for (const BindingRow& row : kBindingRows) (this->*row.edit).SetEnabled(false);
}

void BindingTabs::Caption(const Texts& texts) {
  CheckBox1.SetCaption(texts[TextId::kMapButton]);
  CheckBox2.SetCaption(texts[TextId::kDestButton]);
  CheckBox3.SetCaption(texts[TextId::kMenuButton]);
  CheckBox4.SetCaption(texts[TextId::kMaintButton]);
  CheckBox5.SetCaption(texts[TextId::kCalendarButton]);
  CheckBox6.SetCaption(texts[TextId::kLanguageButton]);
  Button1.SetCaption(texts[TextId::kSave]);
  Button2.SetCaption(texts[TextId::kCancel]);
  CheckBox8.SetCaption(texts[TextId::kTrackNext]);
  CheckBox9.SetCaption(texts[TextId::kTrackPrevious]);
  CheckBox10.SetCaption(texts[TextId::kSeekForward]);
  CheckBox11.SetCaption(texts[TextId::kSeekBack]);
  Button6.SetCaption(texts[TextId::kSave]);
  Button5.SetCaption(texts[TextId::kCancel]);
}

std::wstring BindingText(const ButtonBinding& binding, const std::wstring& key_name) {
  return StatToStr(binding.mods) + L" " + key_name;
}

void SettingsWindow::WireBindingTabs() {
  for (const BindingRow& row : kBindingRows) {
    (bindings.*row.check).OnClick = [this, handler = row.handler] { (this->*handler)(); };
  }
  bindings.Button1.OnClick = [this] { Button1Click(); };
  bindings.Button6.OnClick = [this] { Button1Click(); };
  bindings.Button2.OnClick = [this] { Button2Click(); };
  bindings.Button5.OnClick = [this] { Button2Click(); };
  window_.OnKeyDown = [this](std::uint16_t& key, fw::ShiftState shift) { FormKeyDown(key, shift); };
}

// --- the binding switches ---

void SettingsWindow::BindingSwitch(Binding binding) {
  for (const BindingRow& row : kBindingRows) {
    if (row.binding != binding) continue;
    const bool ticked = (bindings.*row.check).checked();
    (bindings.*row.edit).SetEnabled(ticked);
    // In force for the very next button report; stored by the next save.
    settings_.record().bindings[binding].enabled = ticked ? 1 : 0;
  }
}

void SettingsWindow::CheckBox1Click() { BindingSwitch(MAP); }
void SettingsWindow::CheckBox2Click() { BindingSwitch(DEST); }
void SettingsWindow::CheckBox3Click() { BindingSwitch(MENU); }
void SettingsWindow::CheckBox4Click() { BindingSwitch(MAINT); }
void SettingsWindow::CheckBox5Click() { BindingSwitch(CALENDAR); }
void SettingsWindow::CheckBox6Click() { BindingSwitch(LANGUAGE); }
void SettingsWindow::CheckBox8Click() { BindingSwitch(FF); }
void SettingsWindow::CheckBox9Click() { BindingSwitch(RR); }
void SettingsWindow::CheckBox10Click() { BindingSwitch(FS); }
void SettingsWindow::CheckBox11Click() { BindingSwitch(RS); }

// --- showing the bindings: the filling at start and Cancel ---

void SettingsWindow::TickBindings() {
  // A tick that changes runs the row's switch, as a click would.
  for (const BindingRow& row : kBindingRows) {
    (bindings.*row.check).SetChecked(settings_.record().bindings[row.binding].enabled != 0);
  }
}

void SettingsWindow::ShowBindingTexts() {
  for (const BindingRow& row : kBindingRows) {
    const ButtonBinding& binding = settings_.record().bindings[row.binding];
    (bindings.*row.edit).SetText(BindingText(binding, KeyName(binding.key)));
  }
}

void SettingsWindow::EnableBindingEdits() {
  for (const BindingRow& row : kBindingRows) {
    (bindings.*row.edit).SetEnabled((bindings.*row.check).checked());
  }
}

// --- Save and Cancel ---

void SettingsWindow::Button1Click() {
  for (const BindingRow& row : kBindingRows) {
    settings_.record().bindings[row.binding].enabled = (bindings.*row.check).checked() ? 1 : 0;
  }
  settings_.SaveSetting(kSettingsKey);
}

void SettingsWindow::Button2Click() {
  // A load that fails on a damaged value ends here: the error box tells the
  // user, and the controls go on showing what they showed. Otherwise every
  // tab shows again what is in force, the touch tab's too: a tick left
  // showing would be stored by the next "Закрыть".
  settings_.LoadSetting(kSettingsKey);
  FillControls();
}

// --- key capture ---

std::wstring SettingsWindow::KeyName(std::uint16_t key) {
  return zx::KeyName(key, [this](std::uint8_t vk) { return platform_.LayoutCharacter(vk); });
}

void SettingsWindow::FormKeyDown(std::uint16_t& Key, fw::ShiftState Shift) {
  if (Key == 0x10 || Key == 0x11 || Key == 0x12) return;  // a modifier on its own
  if (Key == 0x09) return;  // Tab moves between the controls, Ctrl+Tab between the tabs
  const std::wstring name = KeyName(Key);
  if (name.empty()) return;
  for (const BindingRow& row : kBindingRows) {
    fw::Edit& edit = bindings.*row.edit;
    if (!edit.Focused() || !edit.enabled()) continue;
    ButtonBinding& binding = settings_.record().bindings[row.binding];
    binding.mods = ShiftStat(Shift);
    binding.key = static_cast<std::uint8_t>(Key & 0xFF);
    edit.SetText(StatToStr(binding.mods) + name);
    // Taken: neither the edit nor the system acts on it too (Vol+ raises no volume).
    Key = 0;
  }
}

}  // namespace zx
