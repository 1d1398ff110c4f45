#include "ui/device_tab.h"

#include "ui/place.h"

namespace zx {

DeviceTab::DeviceTab(fw::TabSheet& sheet)
    : RadioGroup1(&sheet, "RadioGroup1"),
      RadioButton1(&sheet, "RadioButton1"),
      RadioButton2(&sheet, "RadioButton2"),
      RadioButton3(&sheet, "RadioButton3"),
      RadioButton4(&sheet, "RadioButton4"),
      RadioButton5(&sheet, "RadioButton5") {}

void DeviceTab::Layout() {
  Place(RadioGroup1, 32, 8, 185, 193, L"RadioGroup1");
  Place(RadioButton1, 56, 40, 113, 17, L"CD CH");
  Place(RadioButton2, 56, 72, 113, 17, L"CD DISC");
  Place(RadioButton3, 56, 104, 113, 17, L"CD CH1");
  Place(RadioButton4, 56, 136, 113, 17, L"MD DISC");
  Place(RadioButton5, 56, 168, 113, 17, L"MD CH");
}

}  // namespace zx
