// The settings store's text conversions and a whole load from a fuzzed
// registry image.
//
// First input byte selects the mode (low two bits) and the decimal separator
// (bit 2: a comma, else a point). Texts are read one byte per character.
//   0  whole number text: a number read once reads the same in its plain
//      decimal form, also behind leading blanks; the throwing form agrees.
//   1  real number text: what reads is a multiple of 0.0001 (to 15 digits),
//      and what is saved from it reads back as itself.
//   2  a registry image: values by name (one of the 38 or any other), of any
//      type, with any text. The load ends normally or with a StoreError,
//      leaves flags 0 or 1, and whatever it leaves survives a save and a
//      load unchanged.
#include <cmath>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/fake/fake_platform.h"
#include "settings/convert.h"
#include "settings/store.h"

namespace {

using zx::fuzz::Input;

std::wstring Text(std::span<const std::uint8_t> bytes) {
  std::wstring text;
  // Bytes above 0x7F stand for characters far outside ASCII too (Cyrillic,
  // fullwidth digits), where a careless digit test might be fooled.
  for (std::uint8_t b : bytes) text += b < 0x80 ? static_cast<wchar_t>(b) : static_cast<wchar_t>(0xFF00 + b);
  return text;
}

void WholeNumber(Input& in) {
  const std::wstring text = Text(in.Rest());
  std::int32_t value = 0;
  const bool ok = zx::TryStrToInt(text, value);
  try {
    ZX_FUZZ_CHECK(zx::StrToInt(text) == value && ok);
  } catch (const zx::ConvertError&) {
    ZX_FUZZ_CHECK(!ok);
  }
  if (!ok) return;
  std::int32_t again = 0;
  ZX_FUZZ_CHECK(zx::TryStrToInt(std::to_wstring(value), again) && again == value);
  ZX_FUZZ_CHECK(zx::TryStrToInt(L"  " + text, again) && again == value);
}

// A multiple of 0.0001, up to the 15 significant digits a double carries.
// From 2^53 on every double is a whole number, so a multiple of 0.0001, and
// the product below would overflow to infinity for the largest ones.
bool OnTenThousandths(double v) {
  if (std::fabs(v) >= 0x1p53) return true;
  const double q = v * 10000.0;
  return std::fabs(q - std::nearbyint(q)) <= std::fabs(q) * 1e-15;
}

void CheckReal(double v, wchar_t separator) {
  ZX_FUZZ_CHECK(std::isfinite(v));
  ZX_FUZZ_CHECK(OnTenThousandths(v));
  // What a save writes loads back; from then on it stays the same.
  const auto once = zx::ParseRealText(zx::FormatFloatGeneral(v, separator), separator);
  ZX_FUZZ_CHECK(once.has_value());
  if (std::fabs(v) < 1e11) ZX_FUZZ_CHECK(*once == v);
  const auto twice = zx::ParseRealText(zx::FormatFloatGeneral(*once, separator), separator);
  ZX_FUZZ_CHECK(twice.has_value() && *twice == *once);
}

void RealNumber(Input& in, wchar_t separator) {
  const auto value = zx::ParseRealText(Text(in.Rest()), separator);
  if (value) CheckReal(*value, separator);
}

void RegistryImage(Input& in, wchar_t separator) {
  zx::FakePlatform platform;
  platform.decimal_separator = separator;
  auto& key = platform.registry.keys[L"k"];
  const auto& names = zx::StoredValues();
  while (!in.empty()) {
    const std::uint8_t selector = in.Byte();
    std::wstring name = selector < 0xC0 ? std::wstring(names[selector % names.size()].name)
                                        : Text(in.Bytes(selector & 0x0F));
    const std::uint8_t type_and_length = in.Byte();
    const auto type = (type_and_length & 3) == 0   ? zx::RegValue::Type::kOther
                      : (type_and_length & 3) == 1 ? zx::RegValue::Type::kExpandString
                                                   : zx::RegValue::Type::kString;
    key.values[name] = {type, Text(in.Bytes(type_and_length >> 2))};
  }
  zx::SettingsRecord record;
  try {
    zx::LoadSettings(platform, L"k", record);
  } catch (const zx::StoreError&) {
    // Reported to the user; the record holds what could be read.
  }
  for (const auto& b : record.bindings) ZX_FUZZ_CHECK(b.enabled <= 1);
  ZX_FUZZ_CHECK(record.RB_Enable <= 1 && record.RGB_Ena <= 1);
  CheckReal(record.XRez, separator);
  CheckReal(record.YRez, separator);

  // A save and a load give back the record (reals past 15 digits settle
  // after one round); nothing in it can make the next load fail.
  zx::FakePlatform again;
  again.decimal_separator = separator;
  zx::SaveSettings(again, L"k", record);
  zx::SettingsRecord once;
  zx::LoadSettings(again, L"k", once);
  zx::SaveSettings(again, L"k", once);
  zx::SettingsRecord twice;
  zx::LoadSettings(again, L"k", twice);
  ZX_FUZZ_CHECK(twice == once);
  if (std::fabs(record.XRez) < 1e11 && std::fabs(record.YRez) < 1e11) ZX_FUZZ_CHECK(once == record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t mode = in.Byte();
  const wchar_t separator = mode & 4 ? L',' : L'.';
  switch (mode & 3) {
    case 0: WholeNumber(in); break;
    case 1: RealNumber(in, separator); break;
    default: RegistryImage(in, separator); break;
  }
  return 0;
}
