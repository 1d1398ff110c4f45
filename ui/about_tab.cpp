#include "ui/about_tab.h"

#include <string>

#include "ui/place.h"

namespace zx {

AboutTab::AboutTab(fw::TabSheet& sheet, Texts& texts)
    : Panel1(&sheet, "Panel1"),
      Label4(&Panel1, "Label4"),
      Label5(&Panel1, "Label5"),
      Label6(&Panel1, "Label6"),
      Label7(&Panel1, "Label7"),
      Label13(&Panel1, "Label13"),
      Label14(&Panel1, "Label14"),
      Label1(&Panel1, "Label1"),
      Label2(&Panel1, "Label2"),
      Label3(&Panel1, "Label3"),
      LanguageLabel(&sheet, "LanguageLabel"),
      LanguageBox(&sheet, "LanguageBox"),
      texts_(texts) {
  Layout();
  LanguageBox.OnChange = [this] { LanguageBoxChange(); };
}

void AboutTab::Layout() {
  Place(Panel1, 16, 8, 265, 232);
  Panel1.SetColor(fw::kClSilver);
  Place(Label4, 96, 12, 120, 16);
  Place(Label5, 80, 32, 150, 16);
  Place(Label6, 80, 60, 150, 16);
  // The two versions stand in until the start and the adapter's report give
  // them; the same in either language, and never re-captioned.
  Place(Label7, 120, 78, 100, 16, Text(TextId::kAboutNoProgramVersion, Language::kRussian));
  Place(Label13, 80, 106, 150, 16);
  Place(Label14, 120, 124, 100, 16, Text(TextId::kAboutNoAdapterVersion, Language::kRussian));
  Place(Label1, 56, 152, 180, 16);
  Place(Label2, 40, 172, 215, 16);
  Place(Label3, 112, 200, 60, 16);
  // Beside the panel: the language, each offered in its own words.
  Place(LanguageLabel, 304, 8, 200, 16);
  Place(LanguageBox, 304, 28, 180, 28);
  LanguageBox.SetEditable(false);
  LanguageBox.SetItems({Text(TextId::kLanguageRussian, Language::kRussian),
                        Text(TextId::kLanguageEnglish, Language::kEnglish)});
}

void AboutTab::Caption(const Texts& texts) {
  Label4.SetCaption(texts[TextId::kAboutProgram]);
  Label5.SetCaption(texts[TextId::kAboutName]);
  Label6.SetCaption(texts[TextId::kAboutProgramVersion]);
  Label13.SetCaption(texts[TextId::kAboutAdapterVersion]);
  Label1.SetCaption(texts[TextId::kAboutSupport]);
  Label2.SetCaption(texts[TextId::kAboutSupportWhere]);
  Label3.SetCaption(texts[TextId::kAboutYear]);
  LanguageLabel.SetCaption(texts[TextId::kAboutLanguage]);
  LanguageBox.SetItemIndex(texts.language() == Language::kEnglish ? 1 : 0);
}

}  // namespace zx

namespace zx {

void AboutTab::ShowAdapterVersion(std::uint8_t major, std::uint8_t minor) {
  Label14.SetCaption(std::to_wstring(major) + L"." + std::to_wstring(minor));
}

void AboutTab::LanguageBoxChange() {
  const int index = LanguageBox.item_index();
  if (index < 0) return;
  texts_.Choose(index == 1 ? Language::kEnglish : Language::kRussian);
}

}  // namespace zx
