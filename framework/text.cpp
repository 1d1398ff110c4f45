#include "framework/text.h"

namespace fw {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One code point from s[i], moving i past what it used. A malformed sequence
// gives kReplacement and uses its lead and the continuation bytes that fitted
// so far; the byte that broke it starts afresh.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  const auto c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int extra;
  char32_t cp;
  // The allowed range of the first continuation byte shuts out overlong forms,
  // encoded surrogates and values past U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return kReplacement;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return kReplacement;
    const auto cc = static_cast<unsigned char>(s[i]);
    if (cc < lo || cc > hi) return kReplacement;
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (cc & 0x3F);
    ++i;
  }
  return cp;
}

// One code point from UTF-16 units at s[i]; a surrogate without its partner
// gives kReplacement and only that unit is used.
template <typename Unit>
char32_t DecodeUtf16(std::basic_string_view<Unit> s, std::size_t& i) {
  const char32_t u = static_cast<char16_t>(s[i++]);
  if (u < 0xD800 || u > 0xDFFF) return u;
  if (u <= 0xDBFF && i < s.size()) {
    const char32_t v = static_cast<char16_t>(s[i]);
    if (v >= 0xDC00 && v <= 0xDFFF) {
      ++i;
      return 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
    }
  }
  return kReplacement;
}

template <typename Unit>
void AppendUtf16(char32_t cp, std::basic_string<Unit>& out) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out += static_cast<Unit>(0xD800 + (cp >> 10));
    out += static_cast<Unit>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<Unit>(cp);
  }
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsScalar(char32_t cp) { return cp < 0xD800 || (cp > 0xDFFF && cp <= 0x10FFFF); }

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) AppendUtf16(DecodeUtf8(utf8, i), out);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size();) AppendUtf8(DecodeUtf16(utf16, i), out);
  return out;
}

std::wstring Widen(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, i);
    if constexpr (sizeof(wchar_t) == 2)
      AppendUtf16(cp, out);
    else
      out += static_cast<wchar_t>(cp);
  }
  return out;
}

std::string Narrow(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size();) {
    if constexpr (sizeof(wchar_t) == 2) {
      AppendUtf8(DecodeUtf16(wide, i), out);
    } else {
      const auto cp = static_cast<char32_t>(wide[i++]);
      AppendUtf8(IsScalar(cp) ? cp : kReplacement, out);
    }
  }
  return out;
}

}  // namespace fw
