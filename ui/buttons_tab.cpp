#include "ui/buttons_tab.h"

#include <utility>

#include "ui/place.h"

namespace zx {

ButtonsTab::ButtonsTab(fw::TabSheet& sheet, Settings& settings, LayoutCharacterFn layout_char)
    : BindingTab(settings, std::move(layout_char), KeyOrder::kFunctionRows),
      CheckBox1(&sheet, "CheckBox1"),
      Edit1(&sheet, "Edit1"),
      Pick1(&sheet, "Pick1"),
      CheckBox2(&sheet, "CheckBox2"),
      Edit2(&sheet, "Edit2"),
      Pick2(&sheet, "Pick2"),
      CheckBox3(&sheet, "CheckBox3"),
      Edit3(&sheet, "Edit3"),
      Pick3(&sheet, "Pick3"),
      CheckBox4(&sheet, "CheckBox4"),
      Edit4(&sheet, "Edit4"),
      Pick4(&sheet, "Pick4"),
      CheckBox5(&sheet, "CheckBox5"),
      Edit5(&sheet, "Edit5"),
      Pick5(&sheet, "Pick5"),
      CheckBox6(&sheet, "CheckBox6"),
      Edit6(&sheet, "Edit6"),
      Pick6(&sheet, "Pick6"),
      Button1(&sheet, "Button1"),
      Button2(&sheet, "Button2") {
  // In the record's order, which is also the order the key capture looks for
  // the focused edit in.
  AddRow(MAP, CheckBox1, Edit1, Pick1);
  AddRow(DEST, CheckBox2, Edit2, Pick2);
  AddRow(MENU, CheckBox3, Edit3, Pick3);
  AddRow(MAINT, CheckBox4, Edit4, Pick4);
  AddRow(CALENDAR, CheckBox5, Edit5, Pick5);
  AddRow(LANGUAGE, CheckBox6, Edit6, Pick6);
  AddProfileBar(sheet, "1");
  Layout();
  CheckBox1.OnClick = [this] { CheckBox1Click(); };
  CheckBox2.OnClick = [this] { CheckBox2Click(); };
  CheckBox3.OnClick = [this] { CheckBox3Click(); };
  CheckBox4.OnClick = [this] { CheckBox4Click(); };
  CheckBox5.OnClick = [this] { CheckBox5Click(); };
  CheckBox6.OnClick = [this] { CheckBox6Click(); };
  Button1.OnClick = [this] { if (OnSave) OnSave(); };
  Button2.OnClick = [this] { if (OnCancel) OnCancel(); };
}

void ButtonsTab::Layout() {
  // One row a binding, each target 28 high and 6 apart; Save and Cancel below.
  fw::CheckBox* const checks[] = {&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4, &CheckBox5, &CheckBox6};
  fw::Edit* const edits[] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6};
  fw::Button* const picks[] = {&Pick1, &Pick2, &Pick3, &Pick4, &Pick5, &Pick6};
  for (int i = 0; i < 6; ++i) PlaceRow(*checks[i], *edits[i], *picks[i], 8 + i * kRowPitch);
  PlaceSaveAndCancel(Button1, Button2, 8 + 6 * kRowPitch + 6);
}

void ButtonsTab::Caption(const Texts& texts) {
  CheckBox1.SetCaption(texts[TextId::kMapButton]);
  CheckBox2.SetCaption(texts[TextId::kDestButton]);
  CheckBox3.SetCaption(texts[TextId::kMenuButton]);
  CheckBox4.SetCaption(texts[TextId::kMaintButton]);
  CheckBox5.SetCaption(texts[TextId::kCalendarButton]);
  CheckBox6.SetCaption(texts[TextId::kLanguageButton]);
  for (const Row& row : rows()) row.pick->SetCaption(texts[TextId::kPickKey]);
  Button1.SetCaption(texts[TextId::kSave]);
  Button2.SetCaption(texts[TextId::kCancel]);
}

void ButtonsTab::CheckBox1Click() { BindingSwitch(MAP); }
void ButtonsTab::CheckBox2Click() { BindingSwitch(DEST); }
void ButtonsTab::CheckBox3Click() { BindingSwitch(MENU); }
void ButtonsTab::CheckBox4Click() { BindingSwitch(MAINT); }
void ButtonsTab::CheckBox5Click() { BindingSwitch(CALENDAR); }
void ButtonsTab::CheckBox6Click() { BindingSwitch(LANGUAGE); }

}  // namespace zx
