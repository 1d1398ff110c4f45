// The settings window as the user sees it: window properties, the five tabs,
// each tab's layout (ui/<tab>.h) and the handlers of its controls.
#include "ui/settings_window.h"

#include <array>
#include <string>

#include "link/messages.h"
#include "ui/place.h"

namespace zx {

namespace {

// Which radio button the adapter's mode character selects. Mode 1 is reported
// as an upper-case 'C'; the lower-case 'a' is not a mode.
struct ModeRow {
  std::uint8_t character;
  fw::RadioButton DeviceTab::*button;
};
constexpr std::array<ModeRow, 5> kModeTable{{
    {0x43, &DeviceTab::RadioButton1},
    {0x62, &DeviceTab::RadioButton2},
    {0x63, &DeviceTab::RadioButton3},
    {0x64, &DeviceTab::RadioButton4},
    {0x65, &DeviceTab::RadioButton5},
}};

}  // namespace

SettingsWindow::SettingsWindow(fw::Form& window, Platform& platform, Settings& settings, Adapter& adapter,
                               TouchLinks touch)
    : PageControl1(&window, "PageControl1"),
      TabSheet1(&PageControl1, "TabSheet1"),
      TabSheet2(&PageControl1, "TabSheet2"),
      TabSheet3(&PageControl1, "TabSheet3"),
      TabSheet4(&PageControl1, "TabSheet4"),
      TabSheet5(&PageControl1, "TabSheet5"),
      Button4(&window, "Button4"),
      window_(window),
      platform_(platform),
      settings_(settings),
      adapter_(adapter),
      touch_links_(std::move(touch)) {
  BuildControls();
}

void SettingsWindow::BuildControls() {
  window_.SetCaption(kMainCaption);
  window_.SetBorder(fw::BorderStyle::kSingleNoIcons);
  window_.SetClientSize(319, 378);
  window_.SetColor(fw::kCl3DLight);
  window_.SetFont(L"Arial", 13);
  window_.SetKeyPreview(true);

  Place(PageControl1, 8, 8, 305, 329);
  TabSheet1.SetCaption(L"Назначение кнопок");
  TabSheet2.SetCaption(L"Настройка Touch Screen");
  TabSheet3.SetCaption(L"О программе");
  TabSheet4.SetCaption(L"Назначение кнопок CD");
  TabSheet5.SetCaption(L"Выбор устройства");
  // The first showing presents the device tab.
  PageControl1.SetActivePage(4);

  Place(Button4, 128, 352, 75, 25, L"Закрыть");
  Button4.OnClick = [this] { Button4Click(); };

  bindings.Layout();
  WireBindingTabs();

  about.Layout();

  device.Layout();
  device.RadioButton1.OnClick = [this] { RadioButton1Click(); };
  device.RadioButton2.OnClick = [this] { RadioButton2Click(); };
  device.RadioButton3.OnClick = [this] { RadioButton3Click(); };
  device.RadioButton4.OnClick = [this] { RadioButton4Click(); };
  device.RadioButton5.OnClick = [this] { RadioButton5Click(); };

  BuildTouchTab();
}

// In this order, right after the load at start. Ticking a check box or moving
// the bar runs its handler when the state changes, so later steps see what the
// earlier ones did.
void SettingsWindow::FillControls() {
  // 1, 2: the monitor choice and its single-monitor correction.
  FillMonitorChoice();
  // 3: the binding check boxes from the enable flags.
  TickBindings();
  // 4 to 8: the right-click switch, its labels, the hold timer, the bar and
  // its enabled state.
  FillRightClick();
  // 9: the binding texts, with the blank.
  ShowBindingTexts();
  // 10: each edit enabled exactly while its check box is ticked.
  EnableBindingEdits();
}

void SettingsWindow::Button4Click() {
  settings_.SaveSetting(kSettingsKey);
  window_.Hide();
}

void SettingsWindow::ShowAdapterVersion(std::uint8_t major, std::uint8_t minor) {
  about.Label14.SetCaption(std::to_wstring(major) + L"." + std::to_wstring(minor));
}

void SettingsWindow::SelectMode(std::uint8_t mode) {
  // Selecting runs the button's click handler, which echoes the mode back to
  // the adapter, only when the selection changes; a repeated report is quiet.
  // A report that differs from a mode the user has just clicked wins: the
  // adapter had not yet taken the click.
  for (const ModeRow& row : kModeTable) {
    if (row.character == mode) (device.*row.button).SetChecked(true);
  }
}

void SettingsWindow::RadioButton1Click() { adapter_.PlaceRequest(CmdMode, 1); }
void SettingsWindow::RadioButton2Click() { adapter_.PlaceRequest(CmdMode, 2); }
void SettingsWindow::RadioButton3Click() { adapter_.PlaceRequest(CmdMode, 3); }
void SettingsWindow::RadioButton4Click() { adapter_.PlaceRequest(CmdMode, 4); }
void SettingsWindow::RadioButton5Click() { adapter_.PlaceRequest(CmdMode, 5); }

}  // namespace zx
