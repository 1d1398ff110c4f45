// The installer and the program's language: installed in English (an English
// display language) for a user without settings, it stores Language="en";
// it never touches a user's own settings, and a Russian installation stores
// nothing, leaving the program to follow the display language.
#include "tests/e2e/program_test.h"

#ifndef ZX_DIST_DIR
#define ZX_DIST_DIR "dist"
#endif

namespace zx::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kSettingsKey = "Software\\Velmora\\Zarvex Adapter";

struct LanguageCase {
  const char* name;
  bool russian_display;
  std::vector<std::array<std::string, 3>> before;  // the user's settings before the install
  std::map<std::string, std::string> after;        // every value under the key afterwards
};

class InstallLanguageTest : public ProgramTest, public ::testing::WithParamInterface<LanguageCase> {
 protected:
  Session::Options SessionOptions() const override {
    Session::Options o;
    o.russian_display = GetParam().russian_display;
    return o;
  }
};

TEST_P(InstallLanguageTest, SilentInstallStoresEnglishOnlyForANewUserInEnglish) {
  const LanguageCase& c = GetParam();
  const fs::path setup = fs::path(ZX_DIST_DIR) / "zarvex-4.02-setup.exe";
  ASSERT_TRUE(fs::exists(setup)) << setup << " is missing (make dist builds it)";
  if (!c.before.empty()) ASSERT_TRUE(session().RegSet(kSettingsKey, c.before));

  const auto installed = session().RunToEnd(setup, {"/S", "/NOSTART"}, 120s);
  ASSERT_EQ(installed.status, 0) << "the installer failed: " << installed.Text();

  const RegKey key = session().RegQuery(kSettingsKey);
  std::map<std::string, std::string> values;
  for (const auto& [name, value] : key.values) {
    EXPECT_EQ(value.type, "REG_SZ") << name;
    values[name] = value.data;
  }
  EXPECT_EQ(values, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Display, InstallLanguageTest,
    ::testing::Values(LanguageCase{"EnglishNewUser", false, {}, {{"Language", "en"}}},
                      LanguageCase{"EnglishUserWithSettings", false, {{"sz", "MAP_Enable", "1"}}, {{"MAP_Enable", "1"}}},
                      LanguageCase{"EnglishUserWhoChoseRussian", false, {{"sz", "Language", "ru"}}, {{"Language", "ru"}}},
                      LanguageCase{"RussianNewUser", true, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zx::e2e
