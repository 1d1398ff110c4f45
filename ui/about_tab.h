// The about tab: the program's and the adapter's versions on a silver panel,
// and below it the choice of the interface's language.
#pragma once

#include <cstdint>

#include "core/texts.h"
#include "framework/controls.h"

namespace zx {

class AboutTab {
 public:
  // The language choice changes `texts`, which the whole interface follows.
  AboutTab(fw::TabSheet& sheet, Texts& texts);
  // Captions, and the language chosen, as shown now.
  void Caption(const Texts& texts);
  // The adapter's version, from its report.
  void ShowAdapterVersion(std::uint8_t major, std::uint8_t minor);

  // The language choice: the whole interface follows at once.
  void LanguageBoxChange();

  fw::Panel Panel1;
  fw::Label Label4;
  fw::Label Label5;
  fw::Label Label6;
  fw::Label Label7;   // the program's version
  fw::Label Label13;
  fw::Label Label14;  // the adapter's version, from its report
  fw::Label Label1;
  fw::Label Label2;
  fw::Label Label3;
  // The interface's language: Russian, English.
  fw::Label LanguageLabel;
  fw::ComboBox LanguageBox;

 private:
  // Colours and positions, the stand-in versions and the languages offered.
  void Layout();

  Texts& texts_;
};

}  // namespace zx
