#include "settings/convert.h"

#include <cstdint>
#include <string>

#include "framework/text.h"

namespace zx {

namespace {

int DigitValue(wchar_t c, bool hex) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (hex && c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (hex && c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

}  // namespace

// Hexadecimal texts obey the same signed range as decimal ones: "$7FFFFFFF"
// is the largest, "$80000000" is refused, "-$80000000" is the smallest. The
// stored values are all small, and a single rule keeps "fits a signed 32-bit
// integer" true of every accepted text.
bool TryStrToInt(std::wstring_view text, std::int32_t& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == L' ') ++i;

  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
    negative = text[i] == L'-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && text[i] == L'$') {
    hex = true;
    ++i;
  }
  if (i == text.size()) return false;  // no digits at all

  const std::int64_t base = hex ? 16 : 10;
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int d = DigitValue(text[i], hex);
    if (d < 0) return false;
    magnitude = magnitude * base + d;
    if (magnitude > limit) return false;
  }
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

std::int32_t StrToInt(std::wstring_view text) {
  std::int32_t value = 0;
  if (!TryStrToInt(text, value)) {
    throw ConvertError("'" + fw::Narrow(std::wstring(text)) + "' is not a valid integer value");
  }
  return value;
}

}  // namespace zx
