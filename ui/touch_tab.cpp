#include "ui/touch_tab.h"

#include <string>
#include <utility>

#include "ui/place.h"

namespace zx {

TouchTab::TouchTab(fw::TabSheet& sheet, Platform& platform, Settings& settings, Links links)
    : Label9(&sheet, "Label9"),
      ComboBox1(&sheet, "ComboBox1"),
      Label16(&sheet, "Label16"),
      CheckBox7(&sheet, "CheckBox7"),
      ScrollBar1(&sheet, "ScrollBar1"),
      Label8(&sheet, "Label8"),
      Label11(&sheet, "Label11"),
      Label12(&sheet, "Label12"),
      Label10(&sheet, "Label10"),
      Button3(&sheet, "Button3"),
      platform_(platform),
      settings_(settings),
      links_(std::move(links)) {
  Layout();
  ComboBox1.OnChange = [this] { ComboBox1Change(); };
  CheckBox7.OnClick = [this] { CheckBox7Click(); };
  ScrollBar1.OnChange = [this] { ScrollBar1Change(); };
  Button3.OnClick = [this] { Button3Click(); };
}

void TouchTab::Layout() {
  Place(Label9, 80, 8, 161, 16);
  // A list without a text field: the user picks one of the two monitors and
  // cannot type a name that selects none.
  Place(ComboBox1, 88, 32, 145, 24);
  ComboBox1.SetEditable(false);
  Place(Label16, 56, 72, 194, 16);
  Place(CheckBox7, 144, 88, 17, 17);
  Place(ScrollBar1, 96, 112, 121, 17);
  ScrollBar1.SetRange(1, 5);
  ScrollBar1.SetPosition(1);
  Place(Label8, 72, 136, 109, 16);
  Place(Label11, 192, 136, 7, 16, L"1");
  Place(Label12, 208, 136, 20, 16);
  Place(Label10, 88, 216, 134, 16);
  Place(Button3, 120, 240, 75, 25);
}

void TouchTab::Caption(const Texts& texts) {
  Label9.SetCaption(texts[TextId::kMonitorChoice]);
  // The items keep the selection: both lists are as long.
  ComboBox1.SetItems({texts[TextId::kMonitor1], texts[TextId::kMonitor2]});
  ComboBox1.SetCaption(texts[ComboBox1.item_index() == 1 ? TextId::kMonitor2 : TextId::kMonitor1]);
  ComboBox1.SetHint(texts[TextId::kMonitorChoiceHint]);
  Label16.SetCaption(texts[TextId::kRightClick]);
  Label8.SetCaption(texts[TextId::kHoldTime]);
  Label12.SetCaption(texts[TextId::kSeconds]);
  Label10.SetCaption(texts[TextId::kCalibrate]);
  Button3.SetCaption(texts[TextId::kCalibrateOk]);
}

void TouchTab::FillMonitorChoice() {
  if (platform_.Monitors().size() < 2) {
    ComboBox1.SetEnabled(false);
    settings_.record().MCount = 0;  // in the record only, stored with the next save
  } else {
    ComboBox1.SetEnabled(true);
  }
  // An index that names no item leaves none selected; the pointer and the
  // calibration screen then use the first monitor.
  ComboBox1.SetItemIndex(settings_.record().MCount);
}

void TouchTab::FillRightClick() {
  const SettingsRecord& s = settings_.record();
  CheckBox7.SetChecked(s.RB_Enable != 0);
  const bool on = CheckBox7.checked();
  Label8.SetEnabled(on);
  Label11.SetEnabled(on);
  Label12.SetEnabled(on);
  links_.hold_time(s.RBTime);
  // Held within 1 to 5 by the bar; a move runs ScrollBar1Change.
  ScrollBar1.SetPosition(s.RBTime);
  ScrollBar1.SetEnabled(on);
}

void TouchTab::EnableHoldTime(bool on) {
  Label8.SetEnabled(on);
  Label11.SetEnabled(on);
  Label12.SetEnabled(on);
  ScrollBar1.SetEnabled(on);
}

void TouchTab::CheckBox7Click() {
  const bool on = CheckBox7.checked();
  settings_.record().RB_Enable = on ? 1 : 0;
  EnableHoldTime(on);
}

void TouchTab::ScrollBar1Change() {
  const int position = ScrollBar1.position();
  Label11.SetCaption(std::to_wstring(position));
  settings_.record().RBTime = position;
  links_.hold_time(position);
}

void TouchTab::ComboBox1Change() {
  // No item selected changes nothing: the record keeps a monitor that exists.
  const int index = ComboBox1.item_index();
  if (index >= 0) settings_.record().MCount = index;
}

void TouchTab::Button3Click() { links_.calibrate(); }

}  // namespace zx
