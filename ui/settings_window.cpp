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

  about.Layout();

  device.Layout();
  device.RadioButton1.OnClick = [this] { RadioButton1Click(); };
  device.RadioButton2.OnClick = [this] { RadioButton2Click(); };
  device.RadioButton3.OnClick = [this] { RadioButton3Click(); };
  device.RadioButton4.OnClick = [this] { RadioButton4Click(); };
  device.RadioButton5.OnClick = [this] { RadioButton5Click(); };

  BuildTouchTab();
}

void TForm1::FillControls() {
  FillMonitorChoice();  // the monitor choice and its single-monitor correction
  // The binding check boxes are ticked here, after the monitor choice.
  FillRightClick();     // right click, hold time, hold timer
  // The binding texts are written here, and then each edit is enabled with
  // its check box.
}

}  // namespace zx
