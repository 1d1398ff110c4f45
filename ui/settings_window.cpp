// The settings window as the user sees it: window properties, the five tabs,
// each tab's layout (ui/<tab>.h) and the handlers of its controls.
#include "shell/main_form.h"
#include "ui/place.h"

namespace zx {

void TForm1::BuildControls() {
  SetCaption(kMainCaption);
  SetBorder(fw::BorderStyle::kSingleNoIcons);
  SetClientSize(319, 378);
  SetColor(fw::kCl3DLight);
  SetFont(L"Arial", 13);
  SetKeyPreview(true);
  SetPosition(fw::FormPosition::kWorkAreaCenter);

  Place(PageControl1, 8, 8, 305, 329);
  TabSheet1.SetCaption(L"Назначение кнопок");
  TabSheet2.SetCaption(L"Настройка Touch Screen");
  TabSheet3.SetCaption(L"О программе");
  TabSheet4.SetCaption(L"Назначение кнопок CD");
  TabSheet5.SetCaption(L"Выбор устройства");
  // The first showing presents the device tab.
  PageControl1.SetActivePage(4);

  Place(Button4, 128, 352, 75, 25, L"Закрыть");
  Button4.OnClick = [this] { Button4Click(); };

  bindings.Layout();
  WireBindingTabs();

  about.Layout();

  device.Layout();
  device.RadioButton1.OnClick = [this] { RadioButton1Click(); };
  device.RadioButton2.OnClick = [this] { RadioButton2Click(); };
  device.RadioButton3.OnClick = [this] { RadioButton3Click(); };
  device.RadioButton4.OnClick = [this] { RadioButton4Click(); };
  device.RadioButton5.OnClick = [this] { RadioButton5Click(); };

  BuildTouchTab();
}

// In this order, right after the load at start. Ticking a check box or moving
// the bar runs its handler when the state changes, so later steps see what the
// earlier ones did.
void TForm1::FillControls() {
  // 1, 2: the monitor choice and its single-monitor correction.
  FillMonitorChoice();
  // 3: the binding check boxes from the enable flags.
  TickBindings();
  // 4 to 8: the right-click switch, its labels, the hold timer, the bar and
  // its enabled state.
  FillRightClick();
  // 9: the binding texts, with the blank.
  ShowBindingTexts();
  // 10: each edit enabled exactly while its check box is ticked.
  EnableBindingEdits();
}

}  // namespace zx
