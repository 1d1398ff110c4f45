// The settings window as its tests meet it: the whole program on the headless
// framework and the fake platform, the stored bindings seeded by name, and key
// presses through the window's key preview.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/headless.h"
#include "platform/fake/fake_platform.h"
#include "shell/main_form.h"

namespace zx::test {

// Registry stems of the ten bindings, in the record's order.
struct Stems {
  const wchar_t* enable;
  const wchar_t* key;
  const wchar_t* stat;
};
constexpr Stems kStems[kBindingCount] = {
    {L"MAP_Enable", L"mapKey", L"mapStat"},          {L"DEST_Enable", L"destKey", L"destStat"},
    {L"MENU_Enable", L"menuKey", L"menuStat"},       {L"MAINTENANCE_Enable", L"maintKey", L"maintStat"},
    {L"CALENDAR_Enable", L"calendKey", L"calendStat"}, {L"LANGUAGE_Enable", L"langKey", L"langStat"},
    {L"FF_Enable", L"FFKey", L"FFStat"},             {L"RR_Enable", L"RRKey", L"RRStat"},
    {L"FS_Enable", L"FSKey", L"FSStat"},             {L"RS_Enable", L"RSKey", L"RSStat"},
};

class SettingsWindowFixture {
 protected:
  TForm1& Start() {
    form = std::make_unique<TForm1>(app, platform);
    form->Create();
    return *form;
  }
  FakeRegistry::Key& Stored() { return platform.registry.keys[kSettingsKey]; }
  void Seed(const std::wstring& name, const std::wstring& text,
            RegValue::Type type = RegValue::Type::kString) {
    Stored().values[name] = {type, text};
  }
  void SeedBinding(Binding b, int enabled, int key, int mods) {
    Seed(kStems[b].enable, std::to_wstring(enabled));
    Seed(kStems[b].key, std::to_wstring(key));
    Seed(kStems[b].stat, std::to_wstring(mods));
  }
  std::wstring StoredText(const std::wstring& name) { return Stored().values[name].text; }

  // The ten binding rows of both tabs, in the record's order.
  std::vector<BindingTab::Row> Rows() {
    std::vector<BindingTab::Row> rows = form->window().buttons.rows();
    const auto& cd = form->window().cd_buttons.rows();
    rows.insert(rows.end(), cd.begin(), cd.end());
    return rows;
  }
  fw::CheckBox& Check(Binding b) { return *Rows()[b].check; }
  fw::Edit& EditOf(Binding b) { return *Rows()[b].edit; }

  // Presses `key` through the window's key preview; returns what the focused
  // control then receives.
  std::uint16_t Press(std::uint16_t key, fw::ShiftState shift = {}) {
    form->KeyDown(key, shift);
    return key;
  }

  FakePlatform platform;
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  std::unique_ptr<TForm1> form;
};

inline fw::ShiftState Mods(bool ctrl, bool shift, bool alt) {
  fw::ShiftState s;
  s.ctrl = ctrl;
  s.shift = shift;
  s.alt = alt;
  return s;
}

}  // namespace zx::test
