// The device tab: which changer the adapter emulates.
#pragma once

#include "core/texts.h"
#include "framework/controls.h"

namespace zx {

struct DeviceTab {
  explicit DeviceTab(fw::TabSheet& sheet);
  // Positions.
  void Layout();
  // Captions, in the language shown now.
  void Caption(const Texts& texts);

  // A frame, and over it the five mode buttons, siblings on the sheet so that
  // they form one group.
  fw::GroupBox RadioGroup1;
  fw::RadioButton RadioButton1;
  fw::RadioButton RadioButton2;
  fw::RadioButton RadioButton3;
  fw::RadioButton RadioButton4;
  fw::RadioButton RadioButton5;
};

}  // namespace zx
