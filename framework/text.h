// UTF-8 <-> UTF-16 for messages and texts that cross into wide calls. No other
// framework part is needed to use them.
//
// Nothing is dropped silently and nothing stops a conversion: a malformed
// piece (a stray or missing continuation byte, an overlong form, an encoded
// surrogate, a value past U+10FFFF, a lone surrogate) becomes one U+FFFD and
// the rest follows, so a damaged text still arrives whole around the damage.
// On UTF-8 input each maximal ill-formed subpart gives one U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace fw {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The same on wchar_t: UTF-16 on Windows, one code point per wchar_t where it
// is 32 bits wide (the native tests).
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

}  // namespace fw
