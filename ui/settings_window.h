// The settings window's contents: the five tabs, each a class of its own that
// owns its controls and handlers (ui/<tab>.h), and the "Закрыть" button below
// them. The window itself is the main window; this composes the tabs on it,
// answers what spans them (Save, Cancel, the filling from the settings after
// the load, the key capture, the key picker that a binding row opens) and
// shows every caption in the language shown. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "core/program.h"
#include "core/texts.h"
#include "framework/forms.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "ui/about_tab.h"
#include "ui/buttons_tab.h"
#include "ui/cd_buttons_tab.h"
#include "ui/device_tab.h"
#include "ui/profile_dialog.h"
#include "ui/key_picker.h"
#include "ui/touch_tab.h"

namespace zx {

class SettingsWindow {
 public:
  // What the window asks of the rest of the program.
  struct Links {
    TouchTab::Links touch;
    // The user selected a changer mode (1 to 5) on the device tab.
    std::function<void(std::uint8_t mode)> mode_clicked;
  };

  // The captions follow `texts` whenever its language changes.
  SettingsWindow(fw::Form& window, Platform& platform, Settings& settings, Texts& texts, Links links);

  // Fills the controls from the record after a load at start, in ten steps.
  void FillControls();

  void Button4Click();  // "Закрыть", Close
  void Button1Click();  // "Сохранить" on either binding tab
  void Button2Click();  // "Отменить" on either binding tab
  void FormKeyDown(std::uint16_t& Key, fw::ShiftState Shift);

  // The client area, in 96-DPI units.
  static constexpr int kClientWidth = 744;
  static constexpr int kClientHeight = 384;

  fw::PageControl PageControl1;
  fw::TabSheet TabSheet1;
  fw::TabSheet TabSheet2;
  fw::TabSheet TabSheet3;
  fw::TabSheet TabSheet4;
  fw::TabSheet TabSheet5;
  fw::Button Button4;

  ButtonsTab buttons;
  TouchTab touch;
  AboutTab about;
  CdButtonsTab cd_buttons;
  DeviceTab device;
  // Over the whole window while a binding row's key is picked by touch.
  KeyPicker picker;
  // Over the whole window while a new profile's program or a new name is chosen.
  ProfileDialog profile_dialog;

  // The profile the binding tabs edit: null for the default profile.
  Profile* EditedProfile();

 private:
  // The window's own properties and the places of the page control and "Закрыть".
  void Layout();
  // Every caption, in the language shown now.
  void ShowTexts();
  // A row's pick button: the picker opens with the row's binding, and OK
  // binds its choice to the row.
  void OpenPicker(BindingTab& tab, Binding binding);

  // The profile column beside either binding tab's rows; the window widens
  // to hold it where it must.
  void PlaceProfileBars();
  // Both binding tabs show the profiles and edit the one chosen.
  void ShowProfiles();
  void ChooseProfile(int index);
  void AddProfile();
  void RenameProfile();
  // The edited profile's programs, added and removed by touch: false when the
  // list holds a name that is no file name.
  void EditPrograms();
  bool SetPrograms(const std::wstring& list);
  void RemoveProfile();
  // A new profile for `exe`: false when it is no file name.
  bool AddProfileFor(const std::wstring& exe);
  bool Rename(const std::wstring& name);

  fw::Form& window_;
  Platform& platform_;
  Settings& settings_;
  Texts& texts_;
  std::wstring editing_;  // the edited profile's name; empty for the default
};

}  // namespace zx
