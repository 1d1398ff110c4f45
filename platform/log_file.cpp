#include "platform/log_file.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace zx {

namespace fs = std::filesystem;

LogFile::LogFile(fs::path path, std::uintmax_t limit, std::uint32_t process_id)
    : path_(std::move(path)), limit_(limit), process_id_(process_id) {}

std::uint32_t LogFile::CurrentProcessId() {
#ifdef _WIN32
  return static_cast<std::uint32_t>(_getpid());  // the same number as GetCurrentProcessId
#else
  return static_cast<std::uint32_t>(getpid());
#endif
}

fs::path LogFile::old_path() const {
  fs::path old = path_;
  old += ".old";
  return old;
}

std::string LogLine(std::string_view stamp, std::uint32_t process_id, std::string_view line) {
  std::string text;
  text.reserve(stamp.size() + 16 + std::min(line.size(), kMaxLogLine) + 2);
  text.append(stamp);
  text.append("  [");
  text.append(std::to_string(process_id));
  text.append("]  ");
  std::size_t keep = std::min(line.size(), kMaxLogLine);
  // A cut never ends inside a UTF-8 character: a path in Cyrillic is cut
  // before the letter the limit would split.
  while (keep < line.size() && keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80) --keep;
  for (char c : line.substr(0, keep)) {
    const auto u = static_cast<unsigned char>(c);
    text.push_back(u < 0x20 || u == 0x7F ? '?' : c);
  }
  text.append("\r\n");
  return text;
}

bool LogFile::Append(std::string_view stamp, std::string_view line) {
  const std::string text = LogLine(stamp, process_id_, line);
  std::lock_guard<std::mutex> lock(mutex_);
  std::error_code ec;
  fs::create_directories(path_.parent_path(), ec);
  const std::uintmax_t size = fs::file_size(path_, ec);
  if (!ec && size + text.size() > limit_) {
    // One older copy only: the one before it goes.
    fs::remove(old_path(), ec);
    fs::rename(path_, old_path(), ec);
    // Held open by someone else: the line is lost rather than the bound.
    if (ec) return false;
  }
  std::ofstream out(path_, std::ios::binary | std::ios::app);
  if (!out) return false;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace zx
