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
  Place(CheckBox1, 16, 24, 57, 17);
  Place(CheckBox2, 16, 56, 57, 17);
  Place(CheckBox3, 16, 88, 65, 17);
  Place(CheckBox4, 16, 120, 65, 17);
  Place(CheckBox5, 16, 152, 97, 17);
  Place(CheckBox6, 16, 185, 97, 17);
  PlaceEdit(Edit1, 120, 16, 121, 24);
  Place(Pick1, 245, 16, 48, 24);
  PlaceEdit(Edit2, 120, 48, 121, 24);
  Place(Pick2, 245, 48, 48, 24);
  PlaceEdit(Edit3, 120, 80, 121, 24);
  Place(Pick3, 245, 80, 48, 24);
  PlaceEdit(Edit4, 120, 112, 121, 24);
  Place(Pick4, 245, 112, 48, 24);
  PlaceEdit(Edit5, 120, 144, 121, 24);
  Place(Pick5, 245, 144, 48, 24);
  PlaceEdit(Edit6, 120, 178, 121, 24);
  Place(Pick6, 245, 178, 48, 24);
  Place(Button1, 48, 232, 75, 25);
  Place(Button2, 160, 232, 75, 25);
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
