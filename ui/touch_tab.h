// "Настройка Touch Screen": the monitor choice, the right-click switch and its
// hold time (a bar, and a button each side for a fingertip), and the
// calibration button, with their handlers and their part
// of the filling at start.
#pragma once

#include <cstdint>
#include <functional>

#include "core/program.h"
#include "core/texts.h"
#include "framework/controls.h"
#include "platform/platform.h"

namespace zx {

class TouchTab {
 public:
  // What the tab asks of the touch pointer.
  struct Links {
    std::function<void(std::int32_t seconds)> hold_time;
    std::function<void()> calibrate;
  };

  TouchTab(fw::TabSheet& sheet, Platform& platform, Settings& settings, Links links);
  // Captions and the tooltip, in the language shown now.
  void Caption(const Texts& texts);

  // The filling's steps 1 and 2: the monitor choice and its single-monitor
  // correction; steps 4 to 8: the right-click switch, its labels, the hold
  // timer, the bar and its enabled state.
  void FillMonitorChoice();
  void FillRightClick();

  void CheckBox7Click();
  void ScrollBar1Change();
  void ComboBox1Change();
  void Button3Click();
  // The hold time a second shorter or longer, by a tap: the bar moves, and
  // ScrollBar1Change does the rest.
  void HoldLessClick();
  void HoldMoreClick();

  fw::Label Label9;
  fw::ComboBox ComboBox1;
  fw::Label Label16;
  fw::CheckBox CheckBox7;
  fw::Button HoldLess;  // "−", beside the bar
  fw::ScrollBar ScrollBar1;
  fw::Button HoldMore;  // "+"

  fw::Label Label8;
  fw::Label Label11;
  fw::Label Label12;
  fw::Label Label10;
  fw::Button Button3;

 private:
  void Layout();
  // The hold time's labels and bar enabled exactly while the switch is on.
  void EnableHoldTime(bool on);

  Platform& platform_;
  Settings& settings_;
  Links links_;
};

}  // namespace zx
