// The settings window as the user sees it: window properties, the five tabs
// and the controls built so far, with their captions, positions and handlers.
#include "shell/main_form.h"

namespace zx {

namespace {
void Place(fw::Control& control, int left, int top, int width, int height, std::wstring caption = {}) {
  control.SetBounds({left, top, width, height});
  if (!caption.empty()) control.SetCaption(std::move(caption));
}
}  // namespace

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

  WireBindingTabs();

  // About tab.
  Place(Panel1, 16, 16, 265, 249);
  Panel1.SetColor(fw::kClSilver);
  Place(Label4, 96, 24, 120, 16, L"Программа ");
  Place(Label5, 80, 48, 150, 16, L"Zarvex Intrface");
  Place(Label6, 80, 80, 150, 16, L"Версия программы");
  Place(Label7, 120, 96, 100, 16, L"xxxxx");
  Place(Label13, 80, 128, 150, 16, L"Версия адаптера");
  Place(Label14, 120, 144, 100, 16, L"X.X");
  Place(Label1, 56, 176, 180, 16, L"Техническая поддержка");
  Place(Label2, 72, 192, 180, 16, L"у продавца вашего адаптера");
  Place(Label3, 112, 216, 60, 16, L"2009");

  // Device tab: a frame, and over it the five mode buttons as one group.
  Place(RadioGroup1, 32, 8, 185, 193, L"RadioGroup1");
  Place(RadioButton1, 56, 40, 113, 17, L"CD CH");
  Place(RadioButton2, 56, 72, 113, 17, L"CD DISC");
  Place(RadioButton3, 56, 104, 113, 17, L"CD CH1");
  Place(RadioButton4, 56, 136, 113, 17, L"MD DISC");
  Place(RadioButton5, 56, 168, 113, 17, L"MD CH");
  RadioButton1.OnClick = [this] { RadioButton1Click(); };
  RadioButton2.OnClick = [this] { RadioButton2Click(); };
  RadioButton3.OnClick = [this] { RadioButton3Click(); };
  RadioButton4.OnClick = [this] { RadioButton4Click(); };
  RadioButton5.OnClick = [this] { RadioButton5Click(); };
}

// In this order, right after the load at start. Ticking a check box or moving
// the bar runs its handler when the state changes, so later steps see what the
// earlier ones did.
void TForm1::FillControls() {
  // 1, 2: the monitor choice (touch tab).
  // 3: the binding check boxes from the enable flags.
  TickBindings();
  // 4, 5: the right-click switch and its labels (touch tab).
  // 6: the hold timer.
  Timer2.SetInterval(static_cast<std::uint32_t>(settings_.RBTime) * 1000u);
  // 7, 8: the hold-time bar (touch tab).
  // 9: the binding texts, with the blank.
  ShowBindingTexts();
  // 10: each edit enabled exactly while its check box is ticked.
  EnableBindingEdits();
}

}  // namespace zx
