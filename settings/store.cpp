#include "settings/store.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/text.h"
#include "settings/convert.h"
#include "settings/extra_values.h"

namespace zx {

namespace {

template <int B>
StoredField EnableOf(SettingsRecord& r) { return &r.bindings[B].enabled; }
template <int B>
StoredField KeyOf(SettingsRecord& r) { return &r.bindings[B].key; }
template <int B>
StoredField ModsOf(SettingsRecord& r) { return &r.bindings[B].mods; }

StoredField XRezOf(SettingsRecord& r) { return &r.XRez; }
StoredField YRezOf(SettingsRecord& r) { return &r.YRez; }
StoredField XErrorOf(SettingsRecord& r) { return &r.XError; }
StoredField YErrorOf(SettingsRecord& r) { return &r.YError; }
StoredField MCountOf(SettingsRecord& r) { return &r.MCount; }
StoredField RBEnableOf(SettingsRecord& r) { return &r.RB_Enable; }
StoredField RBTimeOf(SettingsRecord& r) { return &r.RBTime; }
StoredField RGBEnaOf(SettingsRecord& r) { return &r.RGB_Ena; }

using K = StoredKind;

const std::array<StoredValue, kStoredValueCount> kValues = {{
    {L"MAP_Enable", K::kFlag, 0, &EnableOf<MAP>},
    {L"DEST_Enable", K::kFlag, 0, &EnableOf<DEST>},
    {L"MENU_Enable", K::kFlag, 0, &EnableOf<MENU>},
    {L"MAINTENANCE_Enable", K::kFlag, 0, &EnableOf<MAINT>},
    {L"CALENDAR_Enable", K::kFlag, 0, &EnableOf<CALENDAR>},
    {L"LANGUAGE_Enable", K::kFlag, 0, &EnableOf<LANGUAGE>},
    {L"FF_Enable", K::kFlag, 0, &EnableOf<FF>},
    {L"RR_Enable", K::kFlag, 0, &EnableOf<RR>},
    {L"FS_Enable", K::kFlag, 0, &EnableOf<FS>},
    {L"RS_Enable", K::kFlag, 0, &EnableOf<RS>},
    {L"mapKey", K::kByte, 0, &KeyOf<MAP>},
    {L"destKey", K::kByte, 0, &KeyOf<DEST>},
    {L"menuKey", K::kByte, 0, &KeyOf<MENU>},
    {L"maintKey", K::kByte, 0, &KeyOf<MAINT>},
    {L"calendKey", K::kByte, 0, &KeyOf<CALENDAR>},
    {L"langKey", K::kByte, 0, &KeyOf<LANGUAGE>},
    {L"FFKey", K::kByte, 0, &KeyOf<FF>},
    {L"RRKey", K::kByte, 0, &KeyOf<RR>},
    {L"FSKey", K::kByte, 0, &KeyOf<FS>},
    {L"RSKey", K::kByte, 0, &KeyOf<RS>},
    {L"mapStat", K::kByte, 0, &ModsOf<MAP>},
    {L"destStat", K::kByte, 0, &ModsOf<DEST>},
    {L"menuStat", K::kByte, 0, &ModsOf<MENU>},
    {L"maintStat", K::kByte, 0, &ModsOf<MAINT>},
    {L"calendStat", K::kByte, 0, &ModsOf<CALENDAR>},
    {L"langStat", K::kByte, 0, &ModsOf<LANGUAGE>},
    {L"FFStat", K::kByte, 0, &ModsOf<FF>},
    {L"RRStat", K::kByte, 0, &ModsOf<RR>},
    {L"FSStat", K::kByte, 0, &ModsOf<FS>},
    {L"RSStat", K::kByte, 0, &ModsOf<RS>},
    {L"XError", K::kWhole, 0, &XErrorOf},
    {L"YError", K::kWhole, 0, &YErrorOf},
    {L"XRez", K::kReal, 0, &XRezOf},
    {L"YRez", K::kReal, 0, &YRezOf},
    {L"MCount", K::kWhole, 0, &MCountOf},
    {L"RB_Enable", K::kFlag, 0, &RBEnableOf},
    {L"RBTime", K::kWhole, 1, &RBTimeOf},
    {L"RGB_Ena", K::kFlag, 0, &RGBEnaOf},
}};

// Built by appending: GCC 12 warns (-Wrestrict, wrongly) on "'" + string.
std::string Quoted(const std::wstring& text) {
  std::string out(1, '\'');
  out += fw::Narrow(text);
  out += '\'';
  return out;
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Adds one to a non-empty string of decimal digits.
void Increment(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

}  // namespace

bool ParseStoredText(const StoredValue& v, const std::wstring& text, wchar_t separator, SettingsRecord& record) {
  StoredField field = v.field(record);
  if (v.kind == StoredKind::kReal) {
    // Either separator is taken: a calibration written under a comma locale
    // must survive a change to a point locale and back. A number has one
    // separator at most and the store writes no grouping, so the other one
    // cannot be misread.
    std::optional<double> value = ParseRealText(text, separator);
    if (!value) value = ParseRealText(text, separator == L',' ? L'.' : L',');
    if (!value) return false;
    *std::get<double*>(field) = *value;
    return true;
  }
  if (v.kind == StoredKind::kText) {
    *std::get<std::wstring*>(field) = text;
    return true;
  }
  std::int32_t number = 0;
  if (!TryStrToInt(text, number)) return false;
  switch (v.kind) {
    case StoredKind::kFlag: *std::get<std::uint8_t*>(field) = number != 0 ? 1 : 0; break;
    case StoredKind::kByte: *std::get<std::uint8_t*>(field) = static_cast<std::uint8_t>(number & 0xFF); break;
    default: *std::get<std::int32_t*>(field) = number; break;
  }
  return true;
}

std::wstring StoredText(const StoredValue& v, wchar_t separator, const SettingsRecord& record) {
  // The accessors take a mutable record; nothing is written through them here.
  StoredField field = v.field(const_cast<SettingsRecord&>(record));
  switch (v.kind) {
    case StoredKind::kFlag: return *std::get<std::uint8_t*>(field) != 0 ? L"1" : L"0";
    case StoredKind::kByte: return std::to_wstring(unsigned{*std::get<std::uint8_t*>(field)});
    case StoredKind::kWhole: return std::to_wstring(*std::get<std::int32_t*>(field));
    case StoredKind::kReal: return FormatFloatGeneral(*std::get<double*>(field), separator);
    case StoredKind::kText: return *std::get<std::wstring*>(field);
  }
  return L"";
}

std::string QuotedName(const std::wstring& name) { return Quoted(name); }

namespace {

// One value into the record from its stored text (null when absent). A
// damaged text adds its message to `damaged` and leaves the default.
void LoadValue(const StoredValue& v, const std::wstring* text, wchar_t separator,
               SettingsRecord& record, std::vector<std::string>& damaged) {
  if (v.kind == StoredKind::kReal) {
    const std::wstring real_text = text ? *text : L"0";
    if (!ParseStoredText(v, real_text, separator, record)) {
      damaged.push_back(Quoted(real_text) + " is not a valid floating point value");
      *std::get<double*>(v.field(record)) = 0.0;
    }
    return;
  }
  // A whole number or flag whose text is no number takes its default silently.
  if (text && ParseStoredText(v, *text, separator, record)) return;
  ParseStoredText(v, v.kind == StoredKind::kText ? std::wstring() : std::to_wstring(v.default_value), separator,
                  record);
}

}  // namespace

const std::array<StoredValue, kStoredValueCount>& StoredValues() { return kValues; }

void LoadSettings(RegistryKey* key, wchar_t separator, SettingsRecord& record) {
  std::vector<std::string> damaged;
  const auto load = [&](const StoredValue& v) {
    std::optional<RegValue> stored;
    if (key) stored = key->Read(v.name);
    if (stored && stored->type == RegValue::Type::kOther) {
      damaged.push_back("Invalid data type for " + Quoted(v.name));
      stored.reset();
    }
    // An expandable text is taken as it stands, without expansion.
    LoadValue(v, stored ? &stored->text : nullptr, separator, record, damaged);
  };
  for (const StoredValue& v : kValues) load(v);
  for (const StoredValue& v : ExtraValues()) load(v);
  if (!damaged.empty()) {
    std::string message = damaged.front();
    for (std::size_t i = 1; i < damaged.size(); ++i) message += "\n" + damaged[i];
    throw StoreError(message);
  }
}

void SaveSettings(RegistryKey* key, wchar_t separator, const SettingsRecord& record) {
  for (const StoredValue& v : kValues) {
    // Without a key there is nowhere the values belong; writing them under any
    // other key would only leave stray settings behind.
    if (!key || !key->WriteString(v.name, StoredText(v, separator, record))) {
      throw StoreError("Failed to set data for " + Quoted(v.name));
    }
  }
  // The values beside the record are written only where they say something:
  // a record that uses none of them leaves the key as an older version
  // writes it. One already stored is always written, so that going back to
  // the default is stored too.
  const SettingsRecord defaults;
  for (const StoredValue& v : ExtraValues()) {
    const std::wstring text = StoredText(v, separator, record);
    if (text == StoredText(v, separator, defaults) && !key->Read(v.name)) continue;
    if (!key->WriteString(v.name, text)) throw StoreError("Failed to set data for " + Quoted(v.name));
  }
}

void LoadSettings(Platform& platform, const std::wstring& path, SettingsRecord& record) {
  const wchar_t separator = platform.DecimalSeparator();
  std::unique_ptr<RegistryKey> key = platform.OpenUserKey(path);
  LoadSettings(key.get(), separator, record);
}

void SaveSettings(Platform& platform, const std::wstring& path, const SettingsRecord& record) {
  const wchar_t separator = platform.DecimalSeparator();
  std::unique_ptr<RegistryKey> key = platform.OpenUserKey(path);
  SaveSettings(key.get(), separator, record);
}

std::optional<std::wstring> LoadLanguageText(Platform& platform, const std::wstring& path) {
  std::unique_ptr<RegistryKey> key = platform.OpenUserKey(path);
  if (!key) return std::nullopt;
  std::optional<RegValue> value = key->Read(kLanguageValueName);
  if (!value || value->type == RegValue::Type::kOther) return std::nullopt;
  return value->text;
}

void SaveLanguageText(Platform& platform, const std::wstring& path, const std::wstring& text) {
  std::unique_ptr<RegistryKey> key = platform.OpenUserKey(path);
  if (!key || !key->WriteString(kLanguageValueName, text))
    throw StoreError("Failed to set data for " + Quoted(kLanguageValueName));
}

std::wstring FormatFloatGeneral(double value, wchar_t separator) {
  if (std::isnan(value)) return L"NAN";
  if (std::isinf(value)) return value > 0 ? L"INF" : L"-INF";
  if (value == 0) return L"0";

  // 15 significant digits, correctly rounded, independent of the C locale.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
  (void)ec;  // the buffer always suffices
  const std::string text(buf, end);  // "d.dddddddddddddde+XX"
  const std::size_t e = text.find('e');
  std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
  const int exponent = std::stoi(text.substr(e + 1));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::wstring out = value < 0 ? L"-" : L"";
  if (exponent >= 15 || exponent < -5) {
    out += static_cast<wchar_t>(digits[0]);
    if (digits.size() > 1) {
      out += separator;
      for (std::size_t i = 1; i < digits.size(); ++i) out += static_cast<wchar_t>(digits[i]);
    }
    out += L'E';
    out += std::to_wstring(exponent);
  } else if (exponent >= 0) {
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    for (std::size_t i = 0; i < whole; ++i) out += static_cast<wchar_t>(i < digits.size() ? digits[i] : '0');
    if (digits.size() > whole) {
      out += separator;
      for (std::size_t i = whole; i < digits.size(); ++i) out += static_cast<wchar_t>(digits[i]);
    }
  } else {
    out += L'0';
    out += separator;
    out.append(static_cast<std::size_t>(-exponent - 1), L'0');
    for (char c : digits) out += static_cast<wchar_t>(c);
  }
  return out;
}

std::optional<double> ParseRealText(std::wstring_view text, wchar_t separator) {
  std::size_t i = 0;
  std::size_t end = text.size();
  while (i < end && text[i] == L' ') ++i;
  while (end > i && text[end - 1] == L' ') --end;

  bool negative = false;
  if (i < end && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';

  // The value is `digits` x 10^`power`, read exactly.
  std::string digits;
  std::int64_t power = 0;
  while (i < end && IsDigit(text[i])) digits += static_cast<char>(text[i++]);
  if (i < end && text[i] == separator) {
    ++i;
    while (i < end && IsDigit(text[i])) {
      digits += static_cast<char>(text[i++]);
      --power;
    }
  }
  if (digits.empty()) return std::nullopt;
  if (i < end && (text[i] == L'e' || text[i] == L'E')) {
    ++i;
    bool exp_negative = false;
    if (i < end && (text[i] == L'+' || text[i] == L'-')) exp_negative = text[i++] == L'-';
    if (i == end || !IsDigit(text[i])) return std::nullopt;
    std::int64_t exp = 0;
    // Beyond a million the result is 0 or too large either way.
    while (i < end && IsDigit(text[i])) exp = std::min<std::int64_t>(exp * 10 + (text[i++] - L'0'), 1000000);
    power += exp_negative ? -exp : exp;
  }
  if (i != end) return std::nullopt;

  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0.0;
  digits.erase(0, first);

  // Round to a whole number of ten-thousandths on the decimal digits themselves,
  // so that a text exactly half-way ("0.00005") is a tie and goes to even.
  std::string scaled;  // mantissa of the result, to be read with `scaled_power`
  std::int64_t scaled_power = power;
  const std::int64_t drop = -(power + 4);  // digits below 0.0001
  if (drop <= 0) {
    scaled = digits;  // already a multiple of 0.0001
  } else {
    const auto n = static_cast<std::int64_t>(digits.size());
    std::string kept = drop < n ? digits.substr(0, static_cast<std::size_t>(n - drop)) : std::string();
    bool up = false;
    if (drop <= n) {
      const std::size_t at = static_cast<std::size_t>(n - drop);
      const char lead = digits[at];
      const bool rest_zero = digits.find_first_not_of('0', at + 1) == std::string::npos;
      const bool kept_odd = !kept.empty() && (kept.back() - '0') % 2 == 1;
      up = lead > '5' || (lead == '5' && (!rest_zero || kept_odd));
    }
    if (kept.empty()) kept.assign(1, '0');
    if (up) Increment(kept);
    if (kept.find_first_not_of('0') == std::string::npos) return 0.0;
    scaled = kept;
    scaled_power = -4;
  }

  const std::string number = scaled + "e" + std::to_string(scaled_power);
  double value = 0;
  auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || ptr != number.data() + number.size() || std::isinf(value)) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace zx
