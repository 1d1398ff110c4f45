// UTF-8 <-> UTF-16 for messages and texts that cross into wide calls. No other
// framework part is needed to use them.
#pragma once

#include <string>

namespace fw {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

}  // namespace fw
