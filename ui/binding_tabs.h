// The two key-binding tabs of the settings window: "Назначение кнопок" (the six
// function buttons) and "Назначение кнопок CD" (the four CD buttons), each with
// a check box and a read-only edit per binding, and Save and Cancel.
//
// kBindingRows ties every binding of the record to its check box, the check
// box's click handler and its edit; the filling, Save, Cancel, the switches and
// the key capture all go through that one table.
#pragma once

#include <array>

#include "core/texts.h"
#include "framework/controls.h"
#include "settings/settings.h"

namespace zx {

class SettingsWindow;

struct BindingTabs {
  BindingTabs(fw::TabSheet& main_buttons, fw::TabSheet& cd_buttons);
  // Positions; every edit read-only and, with its binding still off,
  // disabled.
  void Layout();
  // Captions, in the language shown now.
  void Caption(const Texts& texts);

  // Declared check box, edit, check box, edit, ...: the order of creation is
  // the order the Tab key goes through a tab.
  fw::CheckBox CheckBox1;
  fw::Edit Edit1;
  fw::CheckBox CheckBox2;
  fw::Edit Edit2;
  fw::CheckBox CheckBox3;
  fw::Edit Edit3;
  fw::CheckBox CheckBox4;
  fw::Edit Edit4;
  fw::CheckBox CheckBox5;
  fw::Edit Edit5;
  fw::CheckBox CheckBox6;
  fw::Edit Edit6;
  fw::Button Button1;  // "Сохранить"
  fw::Button Button2;  // "Отменить"

  fw::CheckBox CheckBox8;
  fw::Edit Edit7;
  fw::CheckBox CheckBox9;
  fw::Edit Edit8;
  fw::CheckBox CheckBox10;
  fw::Edit Edit9;
  fw::CheckBox CheckBox11;
  fw::Edit Edit10;
  fw::Button Button6;  // "Сохранить", the same action as Button1
  fw::Button Button5;  // "Отменить", the same action as Button2
};

struct BindingRow {
  Binding binding;
  fw::CheckBox BindingTabs::*check;
  void (SettingsWindow::*handler)();
  fw::Edit BindingTabs::*edit;
};

// In the record's order, which is also the order the key capture looks for
// the focused edit in.
extern const std::array<BindingRow, kBindingCount> kBindingRows;

// What the filling and Cancel show for a binding: modifier text, a blank, key
// name ("CTRL+SHIFT+ A"; a single blank for a binding never set).
std::wstring BindingText(const ButtonBinding& binding, const std::wstring& key_name);

}  // namespace zx
