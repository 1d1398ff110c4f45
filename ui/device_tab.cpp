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
  Place(RadioGroup1, 32, 8, 185, 193);
  Place(RadioButton1, 56, 40, 113, 17);
  Place(RadioButton2, 56, 72, 113, 17);
  Place(RadioButton3, 56, 104, 113, 17);
  Place(RadioButton4, 56, 136, 113, 17);
  Place(RadioButton5, 56, 168, 113, 17);
}

void DeviceTab::Caption(const Texts& texts) {
  RadioGroup1.SetCaption(texts[TextId::kChangerGroup]);
  RadioButton1.SetCaption(texts[TextId::kModeCdCh]);
  RadioButton2.SetCaption(texts[TextId::kModeCdDisc]);
  RadioButton3.SetCaption(texts[TextId::kModeCdCh1]);
  RadioButton4.SetCaption(texts[TextId::kModeMdDisc]);
  RadioButton5.SetCaption(texts[TextId::kModeMdCh]);
}

}  // namespace zx
