#include "ui/settings_window.h"

#include <algorithm>
#include <utility>

#include "ui/place.h"

namespace zx {

namespace {

// The character each layout key gives, as the key names need it.
LayoutCharacterFn LayoutOf(Platform& platform) {
  return [&platform](std::uint8_t vk) { return platform.LayoutCharacter(vk); };
}

}  // namespace

SettingsWindow::SettingsWindow(fw::Form& window, Platform& platform, Settings& settings, Texts& texts,
                               Links links)
    : PageControl1(&window, "PageControl1"),
      TabSheet1(&PageControl1, "TabSheet1"),
      TabSheet2(&PageControl1, "TabSheet2"),
      TabSheet3(&PageControl1, "TabSheet3"),
      TabSheet4(&PageControl1, "TabSheet4"),
      TabSheet5(&PageControl1, "TabSheet5"),
      Button4(&window, "Button4"),
      buttons(TabSheet1, settings, LayoutOf(platform)),
      touch(TabSheet2, platform, settings, std::move(links.touch)),
      about(TabSheet3, texts),
      cd_buttons(TabSheet4, settings, LayoutOf(platform)),
      device(TabSheet5, std::move(links.mode_clicked)),
      picker(window, {&PageControl1, &Button4}, LayoutOf(platform)),
      profile_dialog(window, {&PageControl1, &Button4}),
      window_(window),
      platform_(platform),
      settings_(settings),
      texts_(texts) {
  Layout();
  Button4.OnClick = [this] { Button4Click(); };
  picker.SetPrograms([this] { return platform_.ProgramChoices(); },
                     [this] { return platform_.BrowseForProgram(window_.handle()); });
  for (BindingTab* tab : {static_cast<BindingTab*>(&buttons), static_cast<BindingTab*>(&cd_buttons)}) {
    tab->OnSave = [this] { Button1Click(); };
    tab->OnCancel = [this] { Button2Click(); };
    tab->OnPick = [this, tab](Binding binding) { OpenPicker(*tab, binding); };
    tab->FollowProfile([this] { return EditedProfile(); });
    tab->profile().OnChoose = [this](int index) { ChooseProfile(index); };
    tab->profile().OnAdd = [this] { AddProfile(); };
    tab->profile().OnRename = [this] { RenameProfile(); };
    tab->profile().OnPrograms = [this] { EditPrograms(); };
    tab->profile().OnRemove = [this] { RemoveProfile(); };
  }
  window_.OnKeyDown = [this](std::uint16_t& key, fw::ShiftState shift) { FormKeyDown(key, shift); };
  ShowTexts();
  texts_.OnChange([this] { ShowTexts(); });
}

void SettingsWindow::Layout() {
  window_.SetCaption(kMainCaption);
  window_.SetBorder(fw::BorderStyle::kSingleNoIcons);
  // Wide and low, for the car's 800x480 screen: at 100 % the whole window
  // fits 800x440 (what a 40-pixel taskbar leaves), at 150 % 1280x660.
  window_.SetClientSize(kClientWidth, kClientHeight);
  window_.SetColor(fw::kCl3DLight);
  window_.SetFont(L"Arial", 13);  // not translated: a font's name
  window_.SetKeyPreview(true);
  // Where the user looks, clear of the taskbar: not over the tray in the corner.
  window_.SetPosition(fw::FormPosition::kWorkAreaCenter);

  // Tabs as high as the other targets, on one row in either language (two
  // where a wider font needs them).
  Place(PageControl1, 8, 8, kClientWidth - 16, kClientHeight - 56);
  PageControl1.SetTabHeight(28);
  // The first showing presents the device tab.
  PageControl1.SetActivePage(4);
  Place(Button4, (kClientWidth - 100) / 2, kClientHeight - 40, 100, 32);
  PlaceProfileBars();
  picker.Layout(window_.client_width(), window_.client_height());
  profile_dialog.Layout(window_.client_width(), window_.client_height());
}

void SettingsWindow::PlaceProfileBars() {
  constexpr int kSheetInset = 4;  // a sheet's left edge within the page control
  constexpr int kGap = 8;
  int rows_right = 0;
  for (BindingTab* tab : {static_cast<BindingTab*>(&buttons), static_cast<BindingTab*>(&cd_buttons)}) {
    for (const BindingTab::Row& row : tab->rows()) {
      for (const fw::Control* c : {static_cast<const fw::Control*>(row.check), static_cast<const fw::Control*>(row.edit),
                                   static_cast<const fw::Control*>(row.pick)})
        rows_right = std::max(rows_right, c->bounds().left + c->bounds().width);
    }
  }
  const int left = rows_right + kGap;
  const fw::Rect pages = PageControl1.bounds();
  const int around = pages.left + 2 * kSheetInset + kGap + pages.left;  // the client area beside the sheet's width
  // The room the window leaves, or the narrowest column, for which it widens:
  // with the rows as they are, to 784 units, within an 800-pixel screen at 100 %.
  const int width = std::max(ProfileBar::kMinWidth, window_.client_width() - around - left);
  buttons.profile().Layout(left, 8, width);
  cd_buttons.profile().Layout(left, 8, width);
  const int needed = around + left + width;
  if (window_.client_width() >= needed) return;
  window_.SetClientSize(needed, window_.client_height());
  PageControl1.SetBounds({pages.left, pages.top, needed - 2 * pages.left, pages.height});
  const fw::Rect close = Button4.bounds();
  Button4.SetBounds({(needed - close.width) / 2, close.top, close.width, close.height});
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
  buttons.Caption(texts_);
  touch.Caption(texts_);
  about.Caption(texts_);
  cd_buttons.Caption(texts_);
  device.Caption(texts_);
  picker.Caption(texts_);
  profile_dialog.Caption(texts_);
  buttons.SetDoubleMark(texts_[TextId::kDoubleShown]);
  cd_buttons.SetDoubleMark(texts_[TextId::kDoubleShown]);
  ShowProfiles();
}

void SettingsWindow::OpenPicker(BindingTab& tab, Binding binding) {
  PickRequest request;
  request.order = tab.order();
  for (const BindingTab::Row& row : tab.rows()) {
    if (row.binding == binding) request.button = row.check->caption();
  }
  const ButtonBinding now = tab.Shown(binding);
  request.current = {PickedAction::Kind::kKey, now.key, now.mods, L""};
  request.offer_default = tab.editing_profile();
  // Every profile's rows take a program and a double binding; the
  // double-press time is one for all.
  const SettingsRecord shown = tab.ShownRecord();
  if (!shown.runs[binding].empty()) request.current = {PickedAction::Kind::kProgram, 0, 0, shown.runs[binding]};
  const ButtonBinding& twice = shown.doubles[binding];
  if (!shown.doubleRuns[binding].empty()) {
    request.current_double = {PickedAction::Kind::kProgram, 0, 0, shown.doubleRuns[binding]};
  } else if (twice.enabled) {
    request.current_double = {PickedAction::Kind::kKey, twice.key, twice.mods, L""};
  }
  request.double_done = [&tab, binding](const PickedAction& action) {
    const bool program = action.kind == PickedAction::Kind::kProgram;
    const bool key = action.kind == PickedAction::Kind::kKey;
    tab.BindDouble(binding,
                   {static_cast<std::uint8_t>(program || key ? 1 : 0), key ? action.key : std::uint8_t{0},
                    key ? action.mods : std::uint8_t{0}},
                   program ? action.run : std::wstring());
  };
  request.double_time = settings_.record().DoubleTime;
  request.double_time_done = [this](std::int32_t ms) { settings_.record().DoubleTime = ms; };
  picker.Open(request, [&tab, binding](const PickedAction& action) {
    const bool key = action.kind == PickedAction::Kind::kKey;
    if (action.kind == PickedAction::Kind::kDefault) {
      tab.UseDefault(binding);
    } else if (action.kind == PickedAction::Kind::kProgram) {
      tab.BindRun(binding, action.run);
    } else {
      tab.Bind(binding, key ? action.key : 0, key ? action.mods : 0);
    }
    // Back where the user was: on the row's pick button.
    for (const BindingTab::Row& row : tab.rows()) {
      if (row.binding == binding) row.pick->SetFocus();
    }
  });
}

// In this order, right after the load at start. Ticking a check box or moving
// the bar runs its handler when the state changes, so later steps see what the
// earlier ones did.
void SettingsWindow::FillControls() {
  // 1, 2: the monitor choice and its single-monitor correction.
  touch.FillMonitorChoice();
  // 3: the binding check boxes from the enable flags.
  buttons.TickBindings();
  cd_buttons.TickBindings();
  // 4 to 8: the right-click switch, its labels, the hold timer, the bar and
  // its enabled state.
  touch.FillRightClick();
  // 9: the binding texts, with the blank.
  buttons.ShowBindingTexts();
  cd_buttons.ShowBindingTexts();
  // 10: each edit enabled exactly while its check box is ticked.
  buttons.EnableBindingEdits();
  cd_buttons.EnableBindingEdits();
  // Then the profile being edited, if it is still there, over the rows.
  ShowProfiles();
}

Profile* SettingsWindow::EditedProfile() {
  return editing_.empty() ? nullptr : FindProfile(settings_.profiles(), editing_);
}

void SettingsWindow::ShowProfiles() {
  Profile* edited = EditedProfile();
  if (!edited) editing_.clear();
  for (BindingTab* tab : {static_cast<BindingTab*>(&buttons), static_cast<BindingTab*>(&cd_buttons)}) {
    tab->profile().Show(settings_.profiles(), edited, texts_);
    tab->ShowProfile(texts_[TextId::kProfileRowDefault]);
  }
}

void SettingsWindow::ChooseProfile(int index) {
  const std::vector<Profile>& profiles = settings_.profiles().profiles;
  editing_ = index > 0 && static_cast<std::size_t>(index) <= profiles.size()
                 ? profiles[static_cast<std::size_t>(index) - 1].name
                 : std::wstring();
  ShowProfiles();
}

void SettingsWindow::AddProfile() {
  profile_dialog.OpenNew(platform_.VisiblePrograms(), [this](const std::wstring& exe) {
    if (AddProfileFor(exe)) return true;
    profile_dialog.Refuse(texts_[TextId::kProfileBadProgram]);
    return false;
  });
}

namespace {

// A file name alone: what the lookup compares, and what Programs can hold.
bool IsFileName(const std::wstring& name) { return name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos; }

}  // namespace

bool SettingsWindow::AddProfileFor(const std::wstring& typed) {
  const std::vector<std::wstring> programs = ParsePrograms(typed);
  if (programs.size() != 1 || !IsFileName(programs[0])) return false;
  const std::wstring& exe = programs[0];
  // Named after the program, without its extension, unique case aside.
  const std::size_t dot = exe.rfind(L'.');
  // Room left for a number after it within a key name's 255 characters.
  const std::wstring stem = (dot == std::wstring::npos || dot == 0 ? exe : exe.substr(0, dot)).substr(0, 240);
  if (!ValidProfileName(stem)) return false;
  ProfileSet& set = settings_.profiles();
  std::wstring name = stem;
  for (int n = 2; FindProfile(set, name); ++n) name = stem + L" " + std::to_wstring(n);
  Profile profile;
  profile.name = name;
  profile.programs = {exe};
  set.profiles.push_back(std::move(profile));
  SortProfiles(set);
  editing_ = name;
  ShowProfiles();
  return true;
}

void SettingsWindow::EditPrograms() {
  Profile* edited = EditedProfile();
  if (!edited) return;
  profile_dialog.OpenPrograms(edited->programs, platform_.VisiblePrograms(), [this](const std::wstring& list) {
    if (SetPrograms(list)) return true;
    profile_dialog.Refuse(texts_[TextId::kProfileBadProgram]);
    return false;
  });
}

bool SettingsWindow::SetPrograms(const std::wstring& list) {
  Profile* edited = EditedProfile();
  if (!edited) return true;
  std::vector<std::wstring> programs;
  for (const std::wstring& exe : ParsePrograms(list)) {
    if (!IsFileName(exe)) return false;
    const bool twice = std::any_of(programs.begin(), programs.end(), [&](const std::wstring& p) { return SameName(p, exe); });
    if (!twice) programs.push_back(exe);
  }
  edited->programs = std::move(programs);
  ShowProfiles();
  return true;
}

void SettingsWindow::RenameProfile() {
  Profile* edited = EditedProfile();
  if (!edited) return;
  profile_dialog.OpenRename(edited->name, [this](const std::wstring& name) {
    if (Rename(name)) return true;
    profile_dialog.Refuse(texts_[TextId::kProfileNameTaken]);
    return false;
  });
}

bool SettingsWindow::Rename(const std::wstring& name) {
  Profile* edited = EditedProfile();
  if (!edited) return true;
  const Profile* same = FindProfile(settings_.profiles(), name);
  if (!ValidProfileName(name) || (same && same != edited)) return false;
  edited->name = name;
  SortProfiles(settings_.profiles());
  editing_ = name;
  ShowProfiles();
  return true;
}

void SettingsWindow::RemoveProfile() {
  std::vector<Profile>& profiles = settings_.profiles().profiles;
  Profile* edited = EditedProfile();
  if (!edited) return;
  profiles.erase(profiles.begin() + (edited - profiles.data()));
  editing_.clear();
  ShowProfiles();
}

void SettingsWindow::Button4Click() {
  settings_.SaveSetting(kSettingsKey);
  window_.Hide();
}

void SettingsWindow::Button1Click() {
  buttons.StoreTicks();
  cd_buttons.StoreTicks();
  settings_.SaveSetting(kSettingsKey);
}

void SettingsWindow::Button2Click() {
  // Every tab shows again what is in force, the touch tab's too: a tick left
  // showing would be stored by the next "Закрыть". The stored language comes
  // back with the rest. A load that fails on a damaged value has replaced
  // what it read before it: the controls show that record too, and then the
  // error box tells the user.
  try {
    settings_.LoadSetting(kSettingsKey);
  } catch (...) {
    FillControls();
    throw;
  }
  FillControls();
}

void SettingsWindow::FormKeyDown(std::uint16_t& Key, fw::ShiftState Shift) {
  if (Key == 0x10 || Key == 0x11 || Key == 0x12) return;  // a modifier on its own
  if (Key == 0x09) return;  // Tab moves between the controls, Ctrl+Tab between the tabs
  const std::wstring name = buttons.KeyName(Key);
  if (name.empty()) return;
  if (!buttons.Capture(Key, name, Shift)) cd_buttons.Capture(Key, name, Shift);
}

}  // namespace zx
