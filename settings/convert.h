// Text conversions in the run-time library's syntax, shared by the registry
// store and the requests (a client's beep text).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace zx {

// A text that is not a number of the asked kind. what() is the user's message
// in UTF-8, e.g. "'$G1' is not a valid integer value".
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whole numbers: optional leading blanks, an optional sign, then decimal digits
// or "$" and hexadecimal digits (either case); nothing after them; the value
// must fit a signed 32-bit integer.
bool TryStrToInt(std::wstring_view text, std::int32_t& value);
// As TryStrToInt; throws ConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::wstring_view text);

}  // namespace zx
