// A program binding's command line as it is stored: the program's path,
// quoted where it holds blanks, then its arguments after a blank.
#pragma once

#include <string>
#include <string_view>

namespace zx {

struct CommandLine {
  std::wstring path;
  std::wstring arguments;
  bool operator==(const CommandLine&) const = default;
};

// The path is what stands in quotes at the start, or else up to the first
// blank; the arguments are the rest without the blanks before them. Blanks
// around the whole are dropped; an opening quote without its closing one
// quotes the rest. A text with no path (empty, blanks, `""`) names no program.
CommandLine SplitCommandLine(std::wstring_view text);
// The stored form; a path without blanks goes unquoted, arguments only when
// there are some.
std::wstring JoinCommandLine(const CommandLine& command);

}  // namespace zx
