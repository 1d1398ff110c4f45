// "Назначение кнопок CD": the four CD buttons' bindings, Save and Cancel.
#pragma once

#include "core/texts.h"
#include "ui/binding_tab.h"

namespace zx {

class CdButtonsTab : public BindingTab {
 public:
  CdButtonsTab(fw::TabSheet& sheet, Settings& settings, LayoutCharacterFn layout_char);
  // Captions, in the language shown now.
  void Caption(const Texts& texts);

  void CheckBox8Click();
  void CheckBox9Click();
  void CheckBox10Click();
  void CheckBox11Click();

  fw::CheckBox CheckBox8;
  fw::Edit Edit7;
  fw::Button Pick7;  // opens the key picker
  fw::CheckBox CheckBox9;
  fw::Edit Edit8;
  fw::Button Pick8;
  fw::CheckBox CheckBox10;
  fw::Edit Edit9;
  fw::Button Pick9;
  fw::CheckBox CheckBox11;
  fw::Edit Edit10;
  fw::Button Pick10;
  fw::Button Button6;  // "Сохранить", the same action as Button1
  fw::Button Button5;  // "Отменить", the same action as Button2

 private:
  void Layout();
};

}  // namespace zx
