#include "settings/store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "tests/unit/store_error_of.h"

namespace zx {
namespace {

const std::wstring kKey = L"Software\\Velmora\\Zarvex Adapter";

// The stored names in their order, written out independently of the store.
const std::vector<std::wstring> kNamesInOrder = {
    L"MAP_Enable", L"DEST_Enable", L"MENU_Enable", L"MAINTENANCE_Enable", L"CALENDAR_Enable",
    L"LANGUAGE_Enable", L"FF_Enable", L"RR_Enable", L"FS_Enable", L"RS_Enable",
    L"mapKey", L"destKey", L"menuKey", L"maintKey", L"calendKey",
    L"langKey", L"FFKey", L"RRKey", L"FSKey", L"RSKey",
    L"mapStat", L"destStat", L"menuStat", L"maintStat", L"calendStat",
    L"langStat", L"FFStat", L"RRStat", L"FSStat", L"RSStat",
    L"XError", L"YError", L"XRez", L"YRez", L"MCount", L"RB_Enable", L"RBTime", L"RGB_Ena",
};

// A record whose every field differs from its load default, so that a test
// sees which fields a load has set.
SettingsRecord NonDefaultRecord() {
  SettingsRecord r;
  for (int b = 0; b < kBindingCount; ++b) r.bindings[b] = {1, static_cast<std::uint8_t>(0x41 + b), 7};
  r.XRez = 9.5;
  r.YRez = -9.5;
  r.XError = 99;
  r.YError = -99;
  r.MCount = 5;
  r.RB_Enable = 1;
  r.RBTime = 77;
  r.RGB_Ena = 1;
  return r;
}

SettingsRecord Defaults() {
  SettingsRecord r;
  r.RBTime = 1;
  return r;
}

std::string Utf8(const std::wstring& w) { return std::string(w.begin(), w.end()); }

class SettingsStore : public ::testing::Test {
 protected:
  FakeRegistry::Key& Stored() { return fake.registry.keys[kKey]; }
  void Seed(const std::wstring& name, const std::wstring& text,
            RegValue::Type type = RegValue::Type::kString) {
    Stored().values[name] = {type, text};
  }
  // The load's or save's error text, empty when it raised none.
  std::string Load() { return test::StoreErrorOf([&] { LoadSettings(fake, kKey, record); }); }
  std::string Save() { return test::StoreErrorOf([&] { SaveSettings(fake, kKey, record); }); }
  std::wstring Text(const std::wstring& name) { return Stored().values.at(name).text; }

  FakePlatform fake;
  SettingsRecord record = NonDefaultRecord();
};

// ---- load: one stored value and what it becomes ----

using Getter = double (*)(const SettingsRecord&);
double MapEnable(const SettingsRecord& r) { return r.bindings[MAP].enabled; }
double MapKey(const SettingsRecord& r) { return r.bindings[MAP].key; }
double MapStat(const SettingsRecord& r) { return r.bindings[MAP].mods; }
double MaintEnable(const SettingsRecord& r) { return r.bindings[MAINT].enabled; }
double MaintKey(const SettingsRecord& r) { return r.bindings[MAINT].key; }
double RsStat(const SettingsRecord& r) { return r.bindings[RS].mods; }
double XRez(const SettingsRecord& r) { return r.XRez; }
double YRez(const SettingsRecord& r) { return r.YRez; }
double XError(const SettingsRecord& r) { return r.XError; }
double MCount(const SettingsRecord& r) { return r.MCount; }
double RBTime(const SettingsRecord& r) { return r.RBTime; }
double RgbEna(const SettingsRecord& r) { return r.RGB_Ena; }

struct LoadCase {
  const char* what;
  wchar_t separator;
  const wchar_t* name;
  std::optional<FakeRegistry::Value> stored;  // nullopt: absent
  Getter field;
  double expected;
};

FakeRegistry::Value Sz(std::wstring text) { return {RegValue::Type::kString, std::move(text)}; }
FakeRegistry::Value ExpandSz(const wchar_t* text) { return {RegValue::Type::kExpandString, text}; }

const LoadCase kLoadCases[] = {
    {"key code keeps its low 8 bits", L'.', L"mapKey", Sz(L"300"), MapKey, 44},
    {"negative key code as a byte", L'.', L"mapKey", Sz(L"-1"), MapKey, 255},
    {"hex key code", L'.', L"mapKey", Sz(L"$41"), MapKey, 0x41},
    {"key code not a number", L'.', L"mapKey", Sz(L"A"), MapKey, 0},
    {"short stem of MAINT key", L'.', L"maintKey", Sz(L"13"), MaintKey, 13},
    {"modifier bits kept as stored", L'.', L"mapStat", Sz(L"9"), MapStat, 9},
    {"last modifier value", L'.', L"RSStat", Sz(L"6"), RsStat, 6},
    {"flag any non-zero number", L'.', L"MAP_Enable", Sz(L"2"), MapEnable, 1},
    {"flag negative number", L'.', L"MAP_Enable", Sz(L"-1"), MapEnable, 1},
    {"flag zero", L'.', L"MAP_Enable", Sz(L"0"), MapEnable, 0},
    {"flag not a number", L'.', L"MAP_Enable", Sz(L"yes"), MapEnable, 0},
    {"flag empty text", L'.', L"MAP_Enable", Sz(L""), MapEnable, 0},
    {"flag absent", L'.', L"MAP_Enable", std::nullopt, MapEnable, 0},
    {"long name of MAINT flag", L'.', L"MAINTENANCE_Enable", Sz(L"1"), MaintEnable, 1},
    {"RBTime absent", L'.', L"RBTime", std::nullopt, RBTime, 1},
    {"RBTime not a number", L'.', L"RBTime", Sz(L"abc"), RBTime, 1},
    {"RBTime empty", L'.', L"RBTime", Sz(L""), RBTime, 1},
    {"RBTime hex", L'.', L"RBTime", Sz(L"$A"), RBTime, 10},
    {"RBTime leading blanks", L'.', L"RBTime", Sz(L"  3"), RBTime, 3},
    {"RBTime trailing blank", L'.', L"RBTime", Sz(L"3 "), RBTime, 1},
    {"RBTime out of range", L'.', L"RBTime", Sz(L"2147483648"), RBTime, 1},
    {"whole number negative", L'.', L"XError", Sz(L"-12"), XError, -12},
    {"whole number full range", L'.', L"XError", Sz(L"-2147483648"), XError, -2147483648.0},
    {"monitor index", L'.', L"MCount", Sz(L"2"), MCount, 2},
    {"carried flag", L'.', L"RGB_Ena", Sz(L"1"), RgbEna, 1},
    {"expandable text read as it stands", L'.', L"mapKey", ExpandSz(L"65"), MapKey, 65},
    {"real under a comma", L',', L"XRez", Sz(L"2,5"), XRez, 2.5},
    {"real rounded to 4 decimals", L',', L"XRez", Sz(L"0,123456"), XRez, 0.1235},
    {"15 digits come back rounded", L'.', L"XRez", Sz(L"3.13725490196078"), XRez, 3.1373},
    {"real absent", L'.', L"XRez", std::nullopt, XRez, 0},
    {"second real", L',', L"YRez", Sz(L" -1,5E2 "), YRez, -150},
    {"expandable real", L'.', L"YRez", ExpandSz(L"0.5"), YRez, 0.5},
};

class SettingsLoad : public SettingsStore, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoad, StoredTextGivesField) {
  const LoadCase& c = GetParam();
  fake.decimal_separator = c.separator;
  if (c.stored) Stored().values[c.name] = *c.stored;
  EXPECT_EQ(Load(), "");
  EXPECT_EQ(c.field(record), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Values, SettingsLoad, ::testing::ValuesIn(kLoadCases));

TEST_F(SettingsStore, FirstLoadGivesDefaultsAndLeavesAnEmptyKey) {
  fake.registry.keys.clear();
  EXPECT_EQ(Load(), "");
  EXPECT_EQ(record, Defaults());
  ASSERT_EQ(fake.registry.keys.count(kKey), 1u);
  EXPECT_TRUE(Stored().values.empty());
}

TEST_F(SettingsStore, KeyThatCannotBeOpenedLoadsDefaultsSilently) {
  fake.registry.refuse_open = true;
  EXPECT_EQ(Load(), "");
  EXPECT_EQ(record, Defaults());
}

// ---- load: damaged values ----

struct DamageCase {
  const char* what;
  wchar_t separator;
  std::vector<std::pair<std::wstring, FakeRegistry::Value>> stored;
  std::string error;
};

FakeRegistry::Value Dword() { return {RegValue::Type::kOther, L""}; }

const DamageCase kDamageCases[] = {
    {"DWORD where text belongs", L'.', {{L"RBTime", Dword()}}, "Invalid data type for 'RBTime'"},
    {"DWORD real", L'.', {{L"XRez", Dword()}}, "Invalid data type for 'XRez'"},
    {"both separators under a comma", L',', {{L"XRez", Sz(L"1,2.5")}}, "'1,2.5' is not a valid floating point value"},
    {"grouping under a point", L'.', {{L"YRez", Sz(L"1,000.5")}}, "'1,000.5' is not a valid floating point value"},
    {"empty real", L'.', {{L"XRez", Sz(L"")}}, "'' is not a valid floating point value"},
    {"text kept in the message", L'.', {{L"YRez", Sz(L"\u0436")}},
     "'\xD0\xB6' is not a valid floating point value"},
    {"lone surrogate replaced, the rest kept", L'.',
     {{L"XRez", Sz(std::wstring(L"1") + static_cast<wchar_t>(0xD800) + L"5")}},
     "'1\xEF\xBF\xBD" "5' is not a valid floating point value"},
    {"one line per damaged value, in table order",
     L',',
     {{L"YRez", Sz(L"x")}, {L"mapKey", Dword()}, {L"RGB_Ena", Dword()}},
     "Invalid data type for 'mapKey'\n'x' is not a valid floating point value\n"
     "Invalid data type for 'RGB_Ena'"},
};

class SettingsDamage : public SettingsStore, public ::testing::WithParamInterface<DamageCase> {};

// A damaged value takes its default, every other value is still read, and the
// load then reports what was damaged.
TEST_P(SettingsDamage, ReportedAfterTheWholeLoad) {
  const DamageCase& c = GetParam();
  fake.decimal_separator = c.separator;
  for (const std::wstring& name : kNamesInOrder) Seed(name, name == L"RBTime" ? L"4" : L"1");
  for (const auto& [name, value] : c.stored) Stored().values[name] = value;

  SettingsRecord expected;
  for (int b = 0; b < kBindingCount; ++b) expected.bindings[b] = {1, 1, 1};
  expected.XRez = expected.YRez = 1;
  expected.XError = expected.YError = expected.MCount = 1;
  expected.RB_Enable = expected.RGB_Ena = 1;
  expected.RBTime = 4;
  for (const auto& [name, value] : c.stored) {
    if (name == L"RBTime") expected.RBTime = 1;
    if (name == L"XRez") expected.XRez = 0;
    if (name == L"YRez") expected.YRez = 0;
    if (name == L"mapKey") expected.bindings[MAP].key = 0;
    if (name == L"RGB_Ena") expected.RGB_Ena = 0;
  }

  EXPECT_EQ(Load(), c.error);
  EXPECT_EQ(record, expected);
  EXPECT_EQ(fake.registry.open_now, 0);
}

INSTANTIATE_TEST_SUITE_P(Values, SettingsDamage, ::testing::ValuesIn(kDamageCases));

// ---- save ----

TEST_F(SettingsStore, SaveWritesEveryValueAsTextInOrder) {
  record.bindings[DEST] = {0, 200, 7};
  record.XError = -5;
  record.YError = 2147483647;
  record.MCount = 0;
  record.XRez = 800.0 / 255;
  record.YRez = 0;
  record.RB_Enable = 0;
  record.RBTime = 3;

  EXPECT_EQ(Save(), "");
  EXPECT_EQ(Stored().write_order, kNamesInOrder);
  ASSERT_EQ(Stored().values.size(), kNamesInOrder.size());
  for (const auto& [name, value] : Stored().values) {
    EXPECT_EQ(value.type, RegValue::Type::kString) << Utf8(name);
  }
  const std::pair<std::wstring, std::wstring> texts[] = {
      {L"MAP_Enable", L"1"}, {L"DEST_Enable", L"0"}, {L"mapKey", L"65"},
      {L"destKey", L"200"},  {L"mapStat", L"7"},     {L"RSKey", L"74"},
      {L"XError", L"-5"},    {L"YError", L"2147483647"}, {L"MCount", L"0"},
      {L"XRez", L"3.13725490196078"}, {L"YRez", L"0"}, {L"RB_Enable", L"0"},
      {L"RBTime", L"3"},     {L"RGB_Ena", L"1"},
  };
  for (const auto& [name, text] : texts) EXPECT_EQ(Text(name), text) << Utf8(name);
}

TEST_F(SettingsStore, SaveUsesTheRegionalSeparator) {
  fake.decimal_separator = L',';
  record.XRez = -2.5;
  record.YRez = 800.0 / 255;
  EXPECT_EQ(Save(), "");
  EXPECT_EQ(Text(L"XRez"), L"-2,5");
  EXPECT_EQ(Text(L"YRez"), L"3,13725490196078");
}

// The full-precision scale stays in force for the run; what comes back after a
// restart is the 4-decimal value, and from then on the round trip is stable.
TEST_F(SettingsStore, RoundTripSettlesOnFourDecimals) {
  for (wchar_t separator : {L'.', L','}) {
    fake.decimal_separator = separator;
    const std::wstring sep(1, separator);
    record = NonDefaultRecord();
    record.XRez = 800.0 / 255;
    record.YRez = 480.0 / 3600;
    ASSERT_EQ(Save(), "");
    EXPECT_EQ(Text(L"XRez"), L"3" + sep + L"13725490196078");
    EXPECT_EQ(Text(L"YRez"), L"0" + sep + L"133333333333333");
    EXPECT_EQ(record.XRez, 800.0 / 255);

    ASSERT_EQ(Load(), "");
    EXPECT_EQ(record.XRez, 3.1373);
    EXPECT_EQ(record.YRez, 0.1333);
    const SettingsRecord first = record;
    ASSERT_EQ(Save(), "");
    EXPECT_EQ(Text(L"XRez"), L"3" + sep + L"1373");
    EXPECT_EQ(Text(L"YRez"), L"0" + sep + L"1333");
    ASSERT_EQ(Load(), "");
    EXPECT_EQ(record, first);
  }
}

// A calibration saved under one regional separator loads under the other, and
// the next save writes it in the separator now in force.
TEST_F(SettingsStore, CalibrationSurvivesAChangeOfTheDecimalSeparator) {
  for (const auto& [written, read] : {std::pair{L',', L'.'}, std::pair{L'.', L','}}) {
    fake.decimal_separator = written;
    record = NonDefaultRecord();
    record.XRez = 3.1373;
    record.YRez = -0.5;
    ASSERT_EQ(Save(), "");
    fake.decimal_separator = read;
    record = {};
    ASSERT_EQ(Load(), "") << "written with '" << char(written) << "'";
    EXPECT_EQ(record.XRez, 3.1373);
    EXPECT_EQ(record.YRez, -0.5);
    ASSERT_EQ(Save(), "");
    EXPECT_EQ(Text(L"XRez"), std::wstring(L"3") + read + L"1373");
  }
}

TEST_F(SettingsStore, CarriedFlagAndForeignValuesSurviveSaves) {
  Seed(L"RGB_Ena", L"1");
  Seed(L"Other", L"keep me", RegValue::Type::kExpandString);
  ASSERT_EQ(Load(), "");
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Save(), "");
  EXPECT_EQ(Text(L"RGB_Ena"), L"1");
  EXPECT_EQ(Stored().values.at(L"Other").text, L"keep me");
  EXPECT_EQ(Stored().values.at(L"Other").type, RegValue::Type::kExpandString);
}

TEST_F(SettingsStore, RefusedWriteStopsTheSaveThere) {
  fake.registry.refuse_write = L"XRez";
  EXPECT_EQ(Save(), "Failed to set data for 'XRez'");
  const std::vector<std::wstring> before(kNamesInOrder.begin(), kNamesInOrder.begin() + 32);
  EXPECT_EQ(Stored().write_order, before);
  EXPECT_EQ(fake.registry.open_now, 0);
}

TEST_F(SettingsStore, SaveWithoutAKeyWritesNothingAnywhere) {
  fake.registry.keys.clear();
  fake.registry.refuse_open = true;
  EXPECT_EQ(Save(), "Failed to set data for 'MAP_Enable'");
  EXPECT_TRUE(fake.registry.keys.empty());
}

TEST_F(SettingsStore, EachLoadAndSaveOpensAndClosesTheKeyOnce) {
  EXPECT_EQ(Load(), "");
  EXPECT_EQ(fake.registry.opens, 1);
  EXPECT_EQ(fake.registry.open_now, 0);
  EXPECT_EQ(Save(), "");
  EXPECT_EQ(fake.registry.opens, 2);
  EXPECT_EQ(fake.registry.open_now, 0);
  Seed(L"RBTime", L"", RegValue::Type::kOther);
  EXPECT_NE(Load(), "");
  EXPECT_EQ(fake.registry.opens, 3);
  EXPECT_EQ(fake.registry.open_now, 0);
}

// ---- the text forms of the reals ----

struct FormatCase {
  double value;
  wchar_t separator;
  const wchar_t* text;
};

const FormatCase kFormatCases[] = {
    {0.0, L'.', L"0"},
    {-0.0, L'.', L"0"},
    {1.0, L'.', L"1"},
    {-2.5, L',', L"-2,5"},
    {1234.5, L'.', L"1234.5"},
    {800.0 / 255, L'.', L"3.13725490196078"},
    {1.0 / 3, L'.', L"0.333333333333333"},
    {2.0 / 3, L'.', L"0.666666666666667"},
    {0.1 + 0.2, L'.', L"0.3"},
    {3.1373, L',', L"3,1373"},
    {0.0001, L'.', L"0.0001"},
    {0.00001, L'.', L"0.00001"},
    {1.5e-5, L'.', L"0.000015"},
    {9.99999e-6, L'.', L"9.99999E-6"},
    {9.9999999999999995e-6, L'.', L"0.00001"},  // rounds up to the boundary
    {1e-6, L'.', L"1E-6"},
    {-1.5e-7, L',', L"-1,5E-7"},
    {1e-100, L'.', L"1E-100"},
    {1e14, L'.', L"100000000000000"},
    {999999999999999.0, L'.', L"999999999999999"},
    {-123456789012345.0, L'.', L"-123456789012345"},
    {999999999999999.9, L'.', L"1E15"},  // 15 digits round to 16 before the point
    {1e15, L'.', L"1E15"},
    {1e16, L'.', L"1E16"},
    {1.5e15, L',', L"1,5E15"},
    {123456789012345678.0, L'.', L"1.23456789012346E17"},
    {1e100, L'.', L"1E100"},
    {std::numeric_limits<double>::infinity(), L'.', L"INF"},
};

class FloatFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FloatFormat, WritesGeneralForm) {
  EXPECT_EQ(FormatFloatGeneral(GetParam().value, GetParam().separator), std::wstring(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Values, FloatFormat, ::testing::ValuesIn(kFormatCases));

// ---- reading the reals ----

struct ParseCase {
  const wchar_t* text;
  wchar_t separator;
  std::optional<double> value;
};

const ParseCase kParseCases[] = {
    {L"0", L'.', 0.0},
    {L"2,5", L',', 2.5},
    {L"  +2.5  ", L'.', 2.5},
    {L"-7", L'.', -7.0},
    {L"0,123456", L',', 0.1235},
    {L"0.00005", L'.', 0.0},        // a tie goes to the even multiple
    {L"0.00015", L'.', 0.0002},     // a tie, decided on the text, not on its double
    {L"0.00025", L'.', 0.0002},
    {L"0.000250001", L'.', 0.0003},
    {L"0.00004999", L'.', 0.0},
    {L"-0.00015", L'.', -0.0002},
    {L"-0.00004", L'.', 0.0},
    {L"12345.67895", L'.', 12345.679},
    {L"0.99995", L'.', 1.0},
    {L"1.5E-3", L'.', 0.0015},
    {L"25e-1", L'.', 2.5},
    {L"1E+2", L'.', 100.0},
    {L"1e20", L'.', 1e20},
    {L"5e-5", L'.', 0.0},
    {L"15e-5", L'.', 0.0002},
    {L"1e-999999999999", L'.', 0.0},
    {L"0000000000000000000000000003.0001", L'.', 3.0001},
    {L".5", L'.', 0.5},
    {L"3.", L'.', 3.0},
    // Not numbers.
    {L"", L'.', std::nullopt},
    {L"   ", L'.', std::nullopt},
    {L"-", L'.', std::nullopt},
    {L".", L'.', std::nullopt},
    {L"2.5", L',', std::nullopt},
    {L"2,5", L'.', std::nullopt},
    {L"1,000.5", L'.', std::nullopt},
    {L"1.5.", L'.', std::nullopt},
    {L"1 5", L'.', std::nullopt},
    {L"--1", L'.', std::nullopt},
    {L"1e", L'.', std::nullopt},
    {L"1e+", L'.', std::nullopt},
    {L"e5", L'.', std::nullopt},
    {L"1.5x", L'.', std::nullopt},
    {L"$A", L'.', std::nullopt},
    {L"INF", L'.', std::nullopt},
    {L"NAN", L'.', std::nullopt},
    {L"1e400", L'.', std::nullopt},  // beyond a double
};

class RealText : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RealText, ReadsRoundedOrRefuses) {
  const ParseCase& c = GetParam();
  std::optional<double> value = ParseRealText(c.text, c.separator);
  ASSERT_EQ(value.has_value(), c.value.has_value()) << Utf8(c.text);
  if (value) {
    EXPECT_EQ(*value, *c.value) << Utf8(c.text);
    EXPECT_FALSE(std::signbit(*value) && *value == 0) << "no negative zero";
  }
}

INSTANTIATE_TEST_SUITE_P(Values, RealText, ::testing::ValuesIn(kParseCases));

}  // namespace
}  // namespace zx
