// TForm1's settings store: the record against the program's registry key.
#include "settings/store.h"
#include "shell/main_form.h"

namespace zx {

namespace {

// Runs a load or save; a damaged value or a refused write also goes to the
// support log before it reaches the user's error box.
template <typename Fn>
void Logged(Platform& platform, const char* what, Fn&& fn) {
  try {
    fn();
  } catch (const StoreError& e) {
    platform.Log(std::string("settings ") + what + ": " + e.what());
    throw;
  }
}

}  // namespace

void TForm1::LoadSetting(const std::wstring& key) {
  Logged(platform(), "load", [&] { LoadSettings(platform(), key, settings()); });
}

void TForm1::SaveSetting(const std::wstring& key) {
  Logged(platform(), "save", [&] { SaveSettings(platform(), key, settings()); });
}

}  // namespace zx
