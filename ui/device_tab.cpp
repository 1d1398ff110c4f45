#include "ui/device_tab.h"

#include <utility>

#include "ui/place.h"

namespace zx {

DeviceTab::DeviceTab(fw::TabSheet& sheet, std::function<void(std::uint8_t mode)> clicked)
    : RadioGroup1(&sheet, "RadioGroup1"),
      RadioButton1(&sheet, "RadioButton1"),
      RadioButton2(&sheet, "RadioButton2"),
      RadioButton3(&sheet, "RadioButton3"),
      RadioButton4(&sheet, "RadioButton4"),
      RadioButton5(&sheet, "RadioButton5"),
      clicked_(std::move(clicked)) {
  Layout();
  RadioButton1.OnClick = [this] { RadioButton1Click(); };
  RadioButton2.OnClick = [this] { RadioButton2Click(); };
  RadioButton3.OnClick = [this] { RadioButton3Click(); };
  RadioButton4.OnClick = [this] { RadioButton4Click(); };
  RadioButton5.OnClick = [this] { RadioButton5Click(); };
}

void DeviceTab::Layout() {
  // Five targets 28 high, 6 apart, inside the frame.
  Place(RadioGroup1, 32, 8, 220, 204);
  fw::RadioButton* const buttons[] = {&RadioButton1, &RadioButton2, &RadioButton3, &RadioButton4, &RadioButton5};
  for (int i = 0; i < 5; ++i) Place(*buttons[i], 56, 32 + i * 34, 150, 28);
}

void DeviceTab::Caption(const Texts& texts) {
  RadioGroup1.SetCaption(texts[TextId::kChangerGroup]);
  RadioButton1.SetCaption(texts[TextId::kModeCdCh]);
  RadioButton2.SetCaption(texts[TextId::kModeCdDisc]);
  RadioButton3.SetCaption(texts[TextId::kModeCdCh1]);
  RadioButton4.SetCaption(texts[TextId::kModeMdDisc]);
  RadioButton5.SetCaption(texts[TextId::kModeMdCh]);
}

void DeviceTab::ShowMode(std::uint8_t mode) {
  fw::RadioButton* const buttons[] = {&RadioButton1, &RadioButton2, &RadioButton3, &RadioButton4, &RadioButton5};
  if (mode < 1 || mode > 5) return;
  showing_ = true;
  buttons[mode - 1]->SetChecked(true);
  showing_ = false;
}

void DeviceTab::Selected(std::uint8_t mode) {
  if (!showing_ && clicked_) clicked_(mode);
}

void DeviceTab::RadioButton1Click() { Selected(1); }
void DeviceTab::RadioButton2Click() { Selected(2); }
void DeviceTab::RadioButton3Click() { Selected(3); }
void DeviceTab::RadioButton4Click() { Selected(4); }
void DeviceTab::RadioButton5Click() { Selected(5); }

}  // namespace zx
