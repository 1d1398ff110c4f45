#include "ui/touch_tab.h"

#include <algorithm>
#include <string>
#include <utility>

#include "ui/place.h"

namespace zx {

TouchTab::TouchTab(fw::TabSheet& sheet, Platform& platform, Settings& settings, Links links)
    : Label9(&sheet, "Label9"),
      ComboBox1(&sheet, "ComboBox1"),
      Label16(&sheet, "Label16"),
      CheckBox7(&sheet, "CheckBox7"),
      HoldLess(&sheet, "HoldLess"),
      ScrollBar1(&sheet, "ScrollBar1"),
      HoldMore(&sheet, "HoldMore"),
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
  HoldLess.OnClick = [this] { HoldLessClick(); };
  HoldMore.OnClick = [this] { HoldMoreClick(); };
}

void TouchTab::Layout() {
  // Left: the monitor, the right click and its hold time; right: calibration.
  Place(Label9, 16, 8, 260, 16);
  // A list without a text field: the user picks one of the two monitors and
  // cannot type a name that selects none.
  Place(ComboBox1, 16, 28, 200, 28);
  ComboBox1.SetEditable(false);
  Place(Label16, 16, 68, 260, 16);
  Place(CheckBox7, 16, 88, 28, 28);
  Place(Label8, 16, 128, 150, 16);
  Place(Label11, 168, 128, 16, 16, L"1");
  Place(Label12, 188, 128, 40, 16);
  // Steps of a second by taps on a target of 40 x 32 each side of the bar.
  Place(HoldLess, 16, 148, 40, 32);
  Place(ScrollBar1, 64, 152, 152, 24);
  ScrollBar1.SetRange(1, 5);
  ScrollBar1.SetPosition(1);
  Place(HoldMore, 224, 148, 40, 32);
  Place(Label10, 312, 8, 240, 16);
  Place(Button3, 312, 28, 100, 32);
}

void TouchTab::Caption(const Texts& texts) {
  Label9.SetCaption(texts[TextId::kMonitorChoice]);
  // The items keep the selection: both lists are as long.
  ComboBox1.SetItems({texts[TextId::kMonitor1], texts[TextId::kMonitor2]});
  ComboBox1.SetCaption(texts[ComboBox1.item_index() == 1 ? TextId::kMonitor2 : TextId::kMonitor1]);
  ComboBox1.SetHint(texts[TextId::kMonitorChoiceHint]);
  Label16.SetCaption(texts[TextId::kRightClick]);
  HoldLess.SetCaption(texts[TextId::kHoldLess]);
  HoldMore.SetCaption(texts[TextId::kHoldMore]);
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
  // What the bar shows is what is in force: a stored time outside the bar's
  // 1 to 5 (0, negative, 9 from a damaged or foreign value) becomes the
  // nearest it can show, in the record and for the hold timer, whether or not
  // the bar has to move for it.
  const int seconds = std::clamp(s.RBTime, ScrollBar1.min(), ScrollBar1.max());
  settings_.record().RBTime = seconds;
  links_.hold_time(seconds);
  // A move runs ScrollBar1Change; the label follows even without one.
  ScrollBar1.SetPosition(seconds);
  Label11.SetCaption(std::to_wstring(seconds));
  ScrollBar1.SetEnabled(on);
  HoldLess.SetEnabled(on);
  HoldMore.SetEnabled(on);
}

void TouchTab::EnableHoldTime(bool on) {
  Label8.SetEnabled(on);
  Label11.SetEnabled(on);
  Label12.SetEnabled(on);
  ScrollBar1.SetEnabled(on);
  HoldLess.SetEnabled(on);
  HoldMore.SetEnabled(on);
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

void TouchTab::HoldLessClick() { ScrollBar1.SetPosition(ScrollBar1.position() - 1); }
void TouchTab::HoldMoreClick() { ScrollBar1.SetPosition(ScrollBar1.position() + 1); }

}  // namespace zx
