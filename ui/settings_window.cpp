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
  std::uint8_t mode;
  fw::RadioButton DeviceTab::*button;
};
constexpr std::array<ModeRow, 5> kModeTable{{
    {0x43, 1, &DeviceTab::RadioButton1},
    {0x62, 2, &DeviceTab::RadioButton2},
    {0x63, 3, &DeviceTab::RadioButton3},
    {0x64, 4, &DeviceTab::RadioButton4},
    {0x65, 5, &DeviceTab::RadioButton5},
}};

}  // namespace

SettingsWindow::SettingsWindow(fw::Form& window, Platform& platform, Settings& settings, Adapter& adapter,
                               Texts& texts, TouchLinks touch)
    : PageControl1(&window, "PageControl1"),
      TabSheet1(&PageControl1, "TabSheet1"),
      TabSheet2(&PageControl1, "TabSheet2"),
      TabSheet3(&PageControl1, "TabSheet3"),
      TabSheet4(&PageControl1, "TabSheet4"),
      TabSheet5(&PageControl1, "TabSheet5"),
      Button4(&window, "Button4"),
      Timer4(window.app(), "Timer4"),
      window_(window),
      platform_(platform),
      settings_(settings),
      adapter_(adapter),
      texts_(texts),
      touch_links_(std::move(touch)) {
  BuildControls();
  ShowTexts();
  texts_.OnChange([this] { ShowTexts(); });
  Timer4.SetInterval(kModeChoiceHoldMs);
  Timer4.OnTimer = [this] { Timer4Timer(); };
}

void SettingsWindow::BuildControls() {
  window_.SetCaption(kMainCaption);
  window_.SetBorder(fw::BorderStyle::kSingleNoIcons);
  window_.SetClientSize(319, 378);
  window_.SetColor(fw::kCl3DLight);
  window_.SetFont(L"Arial", 13);  // not translated: a font's name
  window_.SetKeyPreview(true);
  // Where the user looks, clear of the taskbar: not over the tray in the corner.
  window_.SetPosition(fw::FormPosition::kWorkAreaCenter);

  Place(PageControl1, 8, 8, 305, 329);
  // The first showing presents the device tab.
  PageControl1.SetActivePage(4);

  Place(Button4, 128, 352, 75, 25);
  Button4.OnClick = [this] { Button4Click(); };

  bindings.Layout();
  WireBindingTabs();

  about.Layout();
  about.LanguageBox.OnChange = [this] { LanguageBoxChange(); };

  device.Layout();
  device.RadioButton1.OnClick = [this] { RadioButton1Click(); };
  device.RadioButton2.OnClick = [this] { RadioButton2Click(); };
  device.RadioButton3.OnClick = [this] { RadioButton3Click(); };
  device.RadioButton4.OnClick = [this] { RadioButton4Click(); };
  device.RadioButton5.OnClick = [this] { RadioButton5Click(); };

  BuildTouchTab();
}

void SettingsWindow::ShowTexts() {
  // The window's own caption (kMainCaption) is the same in every language:
  // other programs find the window by it.
  TabSheet1.SetCaption(texts_[TextId::kTabButtons]);
  TabSheet2.SetCaption(texts_[TextId::kTabTouch]);
  TabSheet3.SetCaption(texts_[TextId::kTabAbout]);
  TabSheet4.SetCaption(texts_[TextId::kTabCdButtons]);
  TabSheet5.SetCaption(texts_[TextId::kTabDevice]);
  Button4.SetCaption(texts_[TextId::kClose]);
  bindings.Caption(texts_);
  about.Caption(texts_);
  device.Caption(texts_);
  touch.Caption(texts_);
}

void SettingsWindow::LanguageBoxChange() {
  const int index = about.LanguageBox.item_index();
  if (index < 0) return;
  texts_.Choose(index == 1 ? Language::kEnglish : Language::kRussian);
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

void SettingsWindow::SelectMode(std::uint8_t character) {
  for (const ModeRow& row : kModeTable) {
    if (row.character != character) continue;
    if (chosen_mode_ != 0) {
      // While the user's choice stands, a report that still names the mode it
      // replaced is the answer to an earlier poll: it neither selects that mode
      // again nor sends it back. The chosen mode itself, or a third one, ends
      // the wait.
      if (row.mode == replaced_mode_ && row.mode != chosen_mode_) return;
      chosen_mode_ = 0;
      Timer4.SetEnabled(false);
    }
    // Selecting runs the button's click handler only when the selection
    // changes, and a changed selection echoes the mode back to the adapter; a
    // repeated report is quiet. The echo is placed before the buttons are
    // redrawn, which under Wine takes a millisecond: the link writes it
    // meanwhile.
    if (!(device.*row.button).checked()) adapter_.PlaceRequest(CmdMode, row.mode);
    reporting_ = true;
    (device.*row.button).SetChecked(true);
    reporting_ = false;
  }
}

void SettingsWindow::ModeSelected(std::uint8_t mode) {
  if (!reporting_) {
    chosen_mode_ = mode;
    replaced_mode_ = mode_;
    Timer4.SetEnabled(false);
    Timer4.SetEnabled(true);
  }
  mode_ = mode;
  // A report's selection has placed its echo already (SelectMode).
  if (!reporting_) adapter_.PlaceRequest(CmdMode, mode);
}

void SettingsWindow::Timer4Timer() {
  Timer4.SetEnabled(false);
  chosen_mode_ = 0;
}

void SettingsWindow::RadioButton1Click() { ModeSelected(1); }
void SettingsWindow::RadioButton2Click() { ModeSelected(2); }
void SettingsWindow::RadioButton3Click() { ModeSelected(3); }
void SettingsWindow::RadioButton4Click() { ModeSelected(4); }
void SettingsWindow::RadioButton5Click() { ModeSelected(5); }

}  // namespace zx
