#include "ui/cd_buttons_tab.h"

#include <utility>

#include "ui/place.h"

namespace zx {

CdButtonsTab::CdButtonsTab(fw::TabSheet& sheet, Settings& settings, LayoutCharacterFn layout_char)
    : BindingTab(settings, std::move(layout_char), KeyOrder::kCdRows),
      CheckBox8(&sheet, "CheckBox8"),
      Edit7(&sheet, "Edit7"),
      Pick7(&sheet, "Pick7"),
      CheckBox9(&sheet, "CheckBox9"),
      Edit8(&sheet, "Edit8"),
      Pick8(&sheet, "Pick8"),
      CheckBox10(&sheet, "CheckBox10"),
      Edit9(&sheet, "Edit9"),
      Pick9(&sheet, "Pick9"),
      CheckBox11(&sheet, "CheckBox11"),
      Edit10(&sheet, "Edit10"),
      Pick10(&sheet, "Pick10"),
      Button6(&sheet, "Button6"),
      Button5(&sheet, "Button5") {
  AddRow(FF, CheckBox8, Edit7, Pick7);
  AddRow(RR, CheckBox9, Edit8, Pick8);
  AddRow(FS, CheckBox10, Edit9, Pick9);
  AddRow(RS, CheckBox11, Edit10, Pick10);
  AddProfileBar(sheet, "4");
  Layout();
  CheckBox8.OnClick = [this] { CheckBox8Click(); };
  CheckBox9.OnClick = [this] { CheckBox9Click(); };
  CheckBox10.OnClick = [this] { CheckBox10Click(); };
  CheckBox11.OnClick = [this] { CheckBox11Click(); };
  Button6.OnClick = [this] { if (OnSave) OnSave(); };
  Button5.OnClick = [this] { if (OnCancel) OnCancel(); };
}

void CdButtonsTab::Layout() {
  Place(CheckBox8, 24, 40, 65, 17);
  Place(CheckBox9, 24, 72, 65, 17);
  Place(CheckBox10, 24, 104, 97, 17);
  Place(CheckBox11, 24, 136, 97, 17);
  PlaceEdit(Edit7, 120, 32, 121, 24);
  Place(Pick7, 245, 32, 48, 24);
  PlaceEdit(Edit8, 120, 64, 121, 24);
  Place(Pick8, 245, 64, 48, 24);
  PlaceEdit(Edit9, 120, 96, 121, 24);
  Place(Pick9, 245, 96, 48, 24);
  PlaceEdit(Edit10, 120, 128, 121, 24);
  Place(Pick10, 245, 128, 48, 24);
  Place(Button6, 56, 224, 75, 25);
  Place(Button5, 168, 224, 75, 25);
}

void CdButtonsTab::Caption(const Texts& texts) {
  CheckBox8.SetCaption(texts[TextId::kTrackNext]);
  CheckBox9.SetCaption(texts[TextId::kTrackPrevious]);
  CheckBox10.SetCaption(texts[TextId::kSeekForward]);
  CheckBox11.SetCaption(texts[TextId::kSeekBack]);
  for (const Row& row : rows()) row.pick->SetCaption(texts[TextId::kPickKey]);
  Button6.SetCaption(texts[TextId::kSave]);
  Button5.SetCaption(texts[TextId::kCancel]);
}

void CdButtonsTab::CheckBox8Click() { BindingSwitch(FF); }
void CdButtonsTab::CheckBox9Click() { BindingSwitch(RR); }
void CdButtonsTab::CheckBox10Click() { BindingSwitch(FS); }
void CdButtonsTab::CheckBox11Click() { BindingSwitch(RS); }

}  // namespace zx
