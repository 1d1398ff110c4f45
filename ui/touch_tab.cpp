// The touch tab: its controls, their handlers and their part of the filling
// at start.
#include "ui/touch_tab.h"

#include <string>

#include "events/touch.h"
#include "shell/main_form.h"

namespace zx {

TouchTab::TouchTab(fw::TabSheet& sheet)
    : Label9(&sheet, "Label9"),
      ComboBox1(&sheet, "ComboBox1"),
      Label16(&sheet, "Label16"),
      CheckBox7(&sheet, "CheckBox7"),
      ScrollBar1(&sheet, "ScrollBar1"),
      Label8(&sheet, "Label8"),
      Label11(&sheet, "Label11"),
      Label12(&sheet, "Label12"),
      Label10(&sheet, "Label10"),
      Button3(&sheet, "Button3") {}

void TouchTab::Layout() {
  Label9.SetBounds({80, 8, 161, 16});
  Label9.SetCaption(L"Выбор активного монитора");
  ComboBox1.SetBounds({88, 32, 145, 24});
  // A list without a text field: the user picks one of the two monitors and
  // cannot type a name that selects none.
  ComboBox1.SetEditable(false);
  ComboBox1.SetItems({L"Monitor 1", L"Monitor 2"});
  ComboBox1.SetCaption(L"Monitor 1");
  ComboBox1.SetHint(L"Выбор активного монитора");
  Label16.SetBounds({56, 72, 194, 16});
  Label16.SetCaption(L"Эмуляция правой  кнопки мыши");
  CheckBox7.SetBounds({144, 88, 17, 17});
  ScrollBar1.SetBounds({96, 112, 121, 17});
  ScrollBar1.SetRange(1, 5);
  ScrollBar1.SetPosition(1);
  Label8.SetBounds({72, 136, 109, 16});
  Label8.SetCaption(L"Время удержания");
  Label11.SetBounds({192, 136, 7, 16});
  Label11.SetCaption(L"1");
  Label12.SetBounds({208, 136, 20, 16});
  Label12.SetCaption(L"сек");
  Label10.SetBounds({88, 216, 134, 16});
  Label10.SetCaption(L"Юстировка тач скрина");
  Button3.SetBounds({120, 240, 75, 25});
  Button3.SetCaption(L"OK");
}

void TForm1::BuildTouchTab() {
  Touch.Layout();
  Touch.ComboBox1.OnChange = [this] { ComboBox1Change(); };
  Touch.CheckBox7.OnClick = [this] { CheckBox7Click(); };
  Touch.ScrollBar1.OnChange = [this] { ScrollBar1Change(); };
  Touch.Button3.OnClick = [this] { Button3Click(); };
}

void TForm1::FillMonitorChoice() {
  if (platform_.Monitors().size() < 2) {
    Touch.ComboBox1.SetEnabled(false);
    settings_.MCount = 0;  // in the record only, stored with the next save
  } else {
    Touch.ComboBox1.SetEnabled(true);
  }
  // An index that names no item leaves none selected; the pointer and the
  // calibration screen then use the first monitor.
  Touch.ComboBox1.SetItemIndex(settings_.MCount);
}

void TForm1::FillRightClick() {
  Touch.CheckBox7.SetChecked(settings_.RB_Enable != 0);
  const bool on = Touch.CheckBox7.checked();
  Touch.Label8.SetEnabled(on);
  Touch.Label11.SetEnabled(on);
  Touch.Label12.SetEnabled(on);
  Timer2.SetInterval(HoldInterval(settings_.RBTime));
  // Held within 1 to 5 by the bar; a move runs ScrollBar1Change.
  Touch.ScrollBar1.SetPosition(settings_.RBTime);
  Touch.ScrollBar1.SetEnabled(on);
}

void TForm1::CheckBox7Click() {
  const bool on = Touch.CheckBox7.checked();
  settings_.RB_Enable = on ? 1 : 0;
  Touch.Label8.SetEnabled(on);
  Touch.Label11.SetEnabled(on);
  Touch.Label12.SetEnabled(on);
  Touch.ScrollBar1.SetEnabled(on);
}

void TForm1::ScrollBar1Change() {
  const int position = Touch.ScrollBar1.position();
  Touch.Label11.SetCaption(std::to_wstring(position));
  settings_.RBTime = position;
  Timer2.SetInterval(HoldInterval(position));
}

void TForm1::ComboBox1Change() {
  // No item selected changes nothing: the record keeps a monitor that exists.
  const int index = Touch.ComboBox1.item_index();
  if (index >= 0) settings_.MCount = index;
}

void TForm1::Button3Click() { Form4.Show(); }

}  // namespace zx
