// The support log's file: plain text lines appended to one small file, which
// is turned into a single older copy when it would grow past its limit, so the
// log never holds more than about twice the limit on disk.
//
// Best effort: a log that cannot be written (no folder, a full disk, a file
// held by another program) costs nothing but the line. Safe to call from any
// thread; every line opens and closes the file, so two copies of the program
// can share it and nothing is lost when the process ends abruptly. Each line
// names the process that wrote it, so the copies' lines can be told apart.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace zx {

class LogFile {
 public:
  // `path`: the current file; its older copy is `path` with ".old" added.
  // The folder is created on the first line. `process_id` goes on every line.
  LogFile(std::filesystem::path path, std::uintmax_t limit,
          std::uint32_t process_id = CurrentProcessId());

  // Appends "<stamp>  [<process id>]  <line>" and a line end. False when it
  // could not be written.
  bool Append(std::string_view stamp, std::string_view line);

  // The id of this process as the system's tools show it (Task Manager).
  static std::uint32_t CurrentProcessId();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path old_path() const;

 private:
  std::mutex mutex_;
  std::filesystem::path path_;
  std::uintmax_t limit_;
  std::uint32_t process_id_;
};

// One log line as it is written: control characters (a line end inside the
// text included) become '?', so every entry stays one line, and the text is
// cut at kMaxLogLine bytes, before a UTF-8 character the cut would split.
constexpr std::size_t kMaxLogLine = 300;
std::string LogLine(std::string_view stamp, std::uint32_t process_id, std::string_view line);

}  // namespace zx
