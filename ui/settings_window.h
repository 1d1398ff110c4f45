// The settings window's contents: the five tabs with their controls, the
// "Закрыть" button below them, and every handler of theirs: the binding
// switches, Save and Cancel, the key capture, the changer mode, the touch
// tab, and the filling of the controls from the settings after the load.
// The window itself is the main window; this lays out its contents and
// handles them. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "core/program.h"
#include "core/texts.h"
#include "framework/forms.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "ui/about_tab.h"
#include "ui/binding_tabs.h"
#include "ui/device_tab.h"
#include "ui/touch_tab.h"

namespace zx {

class SettingsWindow {
 public:
  // What the touch tab asks of the touch pointer.
  struct TouchLinks {
    std::function<void(std::int32_t seconds)> hold_time;
    std::function<void()> calibrate;
  };

  // The captions follow `texts` whenever its language changes.
  SettingsWindow(fw::Form& window, Platform& platform, Settings& settings, Adapter& adapter, Texts& texts,
                 TouchLinks touch);

  // Fills the controls from the record after a load at start, in ten steps.
  void FillControls();
  // The adapter's version report: its version, and the mode it runs in.
  void ShowAdapterVersion(std::uint8_t major, std::uint8_t minor);
  void SelectMode(std::uint8_t mode);

  void Button4Click();  // "Закрыть", Close
  // The binding tabs and the key capture.
  void Button1Click();  // "Сохранить"
  void Button2Click();  // "Отменить"
  void CheckBox1Click();
  void CheckBox2Click();
  void CheckBox3Click();
  void CheckBox4Click();
  void CheckBox5Click();
  void CheckBox6Click();
  void CheckBox8Click();
  void CheckBox9Click();
  void CheckBox10Click();
  void CheckBox11Click();
  void FormKeyDown(std::uint16_t& Key, fw::ShiftState Shift);
  // The changer mode: each runs only when its button becomes selected (a
  // user's click or the adapter's mode report), never for a click on the
  // selected one.
  void RadioButton1Click();
  void RadioButton2Click();
  void RadioButton3Click();
  void RadioButton4Click();
  void RadioButton5Click();
  // The end of the time a user's mode choice stands against earlier reports.
  void Timer4Timer();
  // How long a clicked mode stands against reports that still name the mode
  // before it: the adapter's answer to a poll already on its way.
  static constexpr std::uint32_t kModeChoiceHoldMs = 2000;
  // The touch tab.
  void CheckBox7Click();
  void ScrollBar1Change();
  void ComboBox1Change();
  void Button3Click();
  // The about tab's language choice: the whole interface follows at once.
  void LanguageBoxChange();

  fw::PageControl PageControl1;
  fw::TabSheet TabSheet1;
  fw::TabSheet TabSheet2;
  fw::TabSheet TabSheet3;
  fw::TabSheet TabSheet4;
  fw::TabSheet TabSheet5;
  fw::Button Button4;
  fw::Timer Timer4;

  // The tabs' controls, each group on its sheet.
  BindingTabs bindings{TabSheet1, TabSheet4};
  AboutTab about{TabSheet3};
  DeviceTab device{TabSheet5};
  TouchTab touch{TabSheet2};

 private:
  // Positions and handler wiring of the window's controls.
  void BuildControls();
  // Every caption, in the language shown now.
  void ShowTexts();
  void WireBindingTabs();
  void BuildTouchTab();
  // The binding rows' parts of the filling and of Cancel.
  void BindingSwitch(Binding binding);
  void TickBindings();
  void ShowBindingTexts();
  void EnableBindingEdits();
  // The touch tab's steps of the filling.
  void FillMonitorChoice();
  void FillRightClick();
  // The name the binding edits show for `key`, in the current keyboard layout.
  std::wstring KeyName(std::uint16_t key);
  // A mode button became selected: its request, and a user's choice held.
  void ModeSelected(std::uint8_t mode);

  fw::Form& window_;
  Platform& platform_;
  Settings& settings_;
  Adapter& adapter_;
  Texts& texts_;
  TouchLinks touch_links_;
  // The changer mode: the one selected (0: none yet), and while a user's
  // choice stands, that choice and the mode it replaced.
  std::uint8_t mode_ = 0;
  std::uint8_t chosen_mode_ = 0;
  std::uint8_t replaced_mode_ = 0;
  bool reporting_ = false;  // the selection is the adapter's report, not a click
};

}  // namespace zx
