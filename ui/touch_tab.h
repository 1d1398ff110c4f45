// The touch tab's controls: the monitor choice, the right-click switch and its
// hold time, and the calibration button. TForm1 owns one and wires the
// handlers; Layout gives each control its place, text, range and tooltip.
#pragma once

#include "core/texts.h"
#include "framework/controls.h"

namespace zx {

struct TouchTab {
  explicit TouchTab(fw::TabSheet& sheet);
  // Ranges and positions.
  void Layout();
  // Captions and the tooltip, in the language shown now.
  void Caption(const Texts& texts);

  fw::Label Label9;
  fw::ComboBox ComboBox1;
  fw::Label Label16;
  fw::CheckBox CheckBox7;
  fw::ScrollBar ScrollBar1;
  fw::Label Label8;
  fw::Label Label11;
  fw::Label Label12;
  fw::Label Label10;
  fw::Button Button3;
};

}  // namespace zx
