// "Назначение кнопок": the six function buttons' bindings, Save and Cancel.
#pragma once

#include "core/texts.h"
#include "ui/binding_tab.h"

namespace zx {

class ButtonsTab : public BindingTab {
 public:
  ButtonsTab(fw::TabSheet& sheet, Settings& settings, LayoutCharacterFn layout_char);
  // Captions, in the language shown now.
  void Caption(const Texts& texts);

  void CheckBox1Click();
  void CheckBox2Click();
  void CheckBox3Click();
  void CheckBox4Click();
  void CheckBox5Click();
  void CheckBox6Click();

  // Declared check box, edit, check box, edit, ...: the order of creation is
  // the order the Tab key goes through the tab.
  fw::CheckBox CheckBox1;
  fw::Edit Edit1;
  fw::Button Pick1;  // opens the key picker
  fw::CheckBox CheckBox2;
  fw::Edit Edit2;
  fw::Button Pick2;
  fw::CheckBox CheckBox3;
  fw::Edit Edit3;
  fw::Button Pick3;
  fw::CheckBox CheckBox4;
  fw::Edit Edit4;
  fw::Button Pick4;
  fw::CheckBox CheckBox5;
  fw::Edit Edit5;
  fw::Button Pick5;
  fw::CheckBox CheckBox6;
  fw::Edit Edit6;
  fw::Button Pick6;
  fw::Button Button1;  // "Сохранить"
  fw::Button Button2;  // "Отменить"

 private:
  void Layout();
};

}  // namespace zx
