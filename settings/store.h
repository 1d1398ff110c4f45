// The registry store of the settings record: 38 text values under one key of
// the current user, read and written in one fixed order.
//
// Load: an absent value gives its default; a whole number or flag whose text
// is no number gives its default silently. A damaged value (a registry type
// other than text, or a real number that does not read in the regional
// notation) also gives its default, but is reported: the load still reads
// every other value and then throws StoreError with one line per damaged
// value, so nothing stored is lost and the user learns which value is bad.
// No key (neither opened nor created): every field takes its default, no error.
//
// Save: writes all 38 values as REG_SZ in table order, then those beside the
// record (settings/extra_values.h), and touches nothing else under the key.
// A refused write throws StoreError naming that value; the values before it
// stay written. Without a key nothing is written anywhere and the error names
// the first value.
//
// Every load and save opens the key anew and closes it before returning.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "platform/platform.h"
#include "settings/settings.h"

namespace zx {

// A damaged value on load or a refused write on save. what() is the user's
// message in UTF-8, e.g. "Invalid data type for 'RBTime'"; the error box adds
// the full stop.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class StoredKind {
  kFlag,   // "0" / "1"; any non-zero number loads as set
  kWhole,  // signed 32-bit decimal
  kByte,   // whole number kept to its low 8 bits, written unsigned
  kReal,   // general float format, loaded to a multiple of 0.0001
  kText,   // taken as it stands
};

using StoredField = std::variant<std::uint8_t*, std::int32_t*, double*, std::wstring*>;

struct StoredValue {
  const wchar_t* name;
  StoredKind kind;
  std::int32_t default_value;  // reals: 0
  StoredField (*field)(SettingsRecord&);
};

constexpr std::size_t kStoredValueCount = 38;
// The values in the order they are read and written.
const std::array<StoredValue, kStoredValueCount>& StoredValues();

// One value's stored text read into its field of `record` by the value's
// kind (a real in either decimal notation); false, the field untouched, when
// the text is no value of that kind.
bool ParseStoredText(const StoredValue& v, const std::wstring& text, wchar_t separator, SettingsRecord& record);
// The text that a save writes for the value's field.
std::wstring StoredText(const StoredValue& v, wchar_t separator, const SettingsRecord& record);
// A name as the store's messages quote it, in UTF-8: 'RBTime'.
std::string QuotedName(const std::wstring& name);

// `key` may be null (the key could be neither opened nor created).
void LoadSettings(RegistryKey* key, wchar_t separator, SettingsRecord& record);
void SaveSettings(RegistryKey* key, wchar_t separator, const SettingsRecord& record);

// Open `path` under the current user, load or save, close.
void LoadSettings(Platform& platform, const std::wstring& path, SettingsRecord& record);
void SaveSettings(Platform& platform, const std::wstring& path, const SettingsRecord& record);

// Beside the record and never one of its 38 values: the interface's
// language, a REG_SZ of its own under the same key. Older versions of the
// program neither read nor write it, so it survives their saves.
constexpr wchar_t kLanguageValueName[] = L"Language";
// The value's text as stored; nullopt when there is no key, no such value, or
// one that is no text. What the text means is the caller's business.
std::optional<std::wstring> LoadLanguageText(Platform& platform, const std::wstring& path);
// Writes the value as REG_SZ; a refused write (or no key) throws StoreError.
void SaveLanguageText(Platform& platform, const std::wstring& path, const std::wstring& text);

// The general float format: at most 15 significant digits, trailing zeros
// dropped, `separator` for the decimal point, no grouping; "E" notation for
// magnitudes below 0.00001 or more than 15 integer digits ("1E-6", "1E15",
// "-2.5E-7"); 0 is "0".
std::wstring FormatFloatGeneral(double value, wchar_t separator);

// A real number in the regional notation (blanks around, a sign, digits with
// `separator`, an optional exponent after E or e), rounded on its decimal
// text to the nearest multiple of 0.0001, ties to even, then to the nearest
// double. nullopt when the text is no such number or too large for a double.
std::optional<double> ParseRealText(std::wstring_view text, wchar_t separator);

}  // namespace zx
