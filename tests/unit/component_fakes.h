// Stand-ins for a component's neighbours, so that a test of one component
// builds that component alone: the adapter's request path and the settings
// record with its store.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/program.h"

namespace zx::test {

class FakeAdapter : public Adapter {
 public:
  void PlaceRequest(std::uint8_t code, std::uint8_t arg) override { requests.push_back({code, arg}); }
  bool IsOpen() const override { return open; }
  void SetLinkEnabled(bool enabled) override { link_enabled = enabled; }
  bool DriverFound() const override { return driver_found; }

  std::vector<std::pair<std::uint8_t, std::uint8_t>> requests;
  bool open = true;
  bool link_enabled = true;
  bool driver_found = true;
};

class FakeSettings : public Settings {
 public:
  SettingsRecord& record() override { return record_; }
  ProfileSet& profiles() override { return profiles_; }
  void LoadSetting(const std::wstring&) override {
    ++loads;
    record_ = stored;
    profiles_ = stored_profiles;
  }
  void SaveSetting(const std::wstring&) override {
    if (refuse_save) throw std::runtime_error("the registry refused the write");
    ++saves;
    stored = record_;
    stored_profiles = profiles_;
  }

  SettingsRecord stored;
  ProfileSet stored_profiles;
  int loads = 0;
  int saves = 0;
  bool refuse_save = false;

 private:
  SettingsRecord record_;
  ProfileSet profiles_;
};

}  // namespace zx::test
