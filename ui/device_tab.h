// "Выбор устройства": which changer the adapter emulates. The tab shows the
// mode and passes on the user's clicks; what a mode means for the adapter (the
// request, the echo of a report, the hold after a click) is the changer-mode
// component's (mode/).
#pragma once

#include <cstdint>
#include <functional>

#include "core/texts.h"
#include "framework/controls.h"

namespace zx {

class DeviceTab {
 public:
  // `clicked` hears the mode (1 to 5) of every button the user selects; a
  // click on the selected one changes nothing and is not passed on.
  DeviceTab(fw::TabSheet& sheet, std::function<void(std::uint8_t mode)> clicked);
  // Captions, in the language shown now.
  void Caption(const Texts& texts);
  // Selects the button of `mode` (1 to 5) without passing it on as a click.
  void ShowMode(std::uint8_t mode);

  void RadioButton1Click();
  void RadioButton2Click();
  void RadioButton3Click();
  void RadioButton4Click();
  void RadioButton5Click();

  // A frame, and over it the five mode buttons, siblings on the sheet so that
  // they form one group.
  fw::GroupBox RadioGroup1;
  fw::RadioButton RadioButton1;
  fw::RadioButton RadioButton2;
  fw::RadioButton RadioButton3;
  fw::RadioButton RadioButton4;
  fw::RadioButton RadioButton5;

 private:
  void Layout();
  void Selected(std::uint8_t mode);

  std::function<void(std::uint8_t mode)> clicked_;
  bool showing_ = false;  // the selection is the adapter's, not the user's
};

}  // namespace zx
