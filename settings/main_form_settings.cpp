// TForm1's settings store: the record against the program's registry key.
#include "settings/store.h"
#include "shell/main_form.h"

namespace zx {

void TForm1::LoadSetting(const std::wstring& key) { LoadSettings(platform(), key, settings()); }

void TForm1::SaveSetting(const std::wstring& key) { SaveSettings(platform(), key, settings()); }

}  // namespace zx
