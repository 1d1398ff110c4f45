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
  fw::CheckBox* const checks[] = {&CheckBox8, &CheckBox9, &CheckBox10, &CheckBox11};
  fw::Edit* const edits[] = {&Edit7, &Edit8, &Edit9, &Edit10};
  fw::Button* const picks[] = {&Pick7, &Pick8, &Pick9, &Pick10};
  for (int i = 0; i < 4; ++i) PlaceRow(*checks[i], *edits[i], *picks[i], 8 + i * kRowPitch);
  PlaceSaveAndCancel(Button6, Button5, 8 + 6 * kRowPitch + 6);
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
