#include "core/command_line.h"

namespace zx {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring_view Trimmed(std::wstring_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

CommandLine SplitCommandLine(std::wstring_view text) {
  text = Trimmed(text);
  CommandLine command;
  std::size_t rest = 0;
  if (!text.empty() && text.front() == L'"') {
    const std::size_t close = text.find(L'"', 1);
    command.path = std::wstring(text.substr(1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1));
    rest = close == std::wstring_view::npos ? text.size() : close + 1;
  } else {
    std::size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    command.path = std::wstring(text.substr(0, end));
    rest = end;
  }
  command.path = std::wstring(Trimmed(command.path));
  command.arguments = std::wstring(Trimmed(text.substr(rest)));
  return command;
}

std::wstring JoinCommandLine(const CommandLine& command) {
  const bool quote = command.path.find_first_of(L" \t") != std::wstring::npos;
  std::wstring text = quote ? L"\"" + command.path + L"\"" : command.path;
  if (!command.arguments.empty()) text += L" " + command.arguments;
  return text;
}

}  // namespace zx
