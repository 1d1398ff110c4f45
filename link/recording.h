// The text form of a recorded drive: what passed on the link, one event a
// line, readable by grep and a spreadsheet.
//
//   # zarvex recording 1
//   <microseconds since the start> <rx|tx|open|close> <hex bytes, or the close's reason>
//
// rx: a frame's body as the adapter delivered it, its checksum byte included
// (a bad one too); tx: a request's payload as the program wrote it; open: the
// adapter opened and configured (nothing follows); close: the adapter closed,
// the reason follows as text. Any other line starting with '#' is a note (a
// count of dropped events, why a recording ended) that readers pass over.
// docs/recording-format.md is the user's description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/codec.h"

namespace zx::link {

constexpr char kRecordingHeader[] = "# zarvex recording 1";
constexpr char kRecordingExtension[] = ".zxrec";
// A line longer than this is damaged whatever it holds: the longest good one,
// 251 bytes of hex with their blanks after a 20-digit time, is well below it.
constexpr std::size_t kMaxRecordingLine = 1024;
// The longest reason of a close that is kept.
constexpr std::size_t kMaxReason = 200;

enum class RecordKind : std::uint8_t { kRx, kTx, kOpen, kClose };

struct RecordedEvent {
  std::uint64_t us = 0;
  RecordKind kind = RecordKind::kRx;
  std::vector<std::uint8_t> bytes;  // rx, tx
  std::string reason;               // close
  bool operator==(const RecordedEvent&) const = default;
};

// "rx", "tx", "open", "close".
const char* KindName(RecordKind kind);

// One event as its line, without the line end. Bytes beyond kRxBufSize and
// control characters in a reason are never written: the line stays one line
// that ParseRecordedLine reads back.
std::string FormatRecordedLine(std::uint64_t us, RecordKind kind, const std::uint8_t* bytes, std::size_t n);
std::string FormatRecordedLine(const RecordedEvent& event);

// One line back into an event; nullopt when it is damaged (a note or an
// empty line is not an event either: see IsRecordingNote). Hex in either case.
std::optional<RecordedEvent> ParseRecordedLine(std::string_view line);
// A line that starts with '#' (the header among them).
bool IsRecordingNote(std::string_view line);

// Reads a recording from a stream, one event at a time. The first line must
// be the header; a stream without it gives no events and says why. Damaged
// lines (and lines longer than kMaxRecordingLine) are skipped and counted.
class RecordingReader {
 public:
  explicit RecordingReader(std::istream& in);

  // The next event, or nullopt at the end (or when the header was wrong).
  std::optional<RecordedEvent> Next();
  // Empty while the header was good; otherwise why nothing is read.
  const std::string& error() const { return error_; }
  std::size_t damaged() const { return damaged_; }
  // The line number of the first damaged line, 0 when there is none.
  std::size_t first_damaged_line() const { return first_damaged_; }
  // The notes Next() passed over since the last call (without their '#' and
  // the blank after it; the header is none), when asked for with keep_notes.
  std::vector<std::string> TakeNotes() {
    std::vector<std::string> notes;
    notes.swap(notes_);
    return notes;
  }
  bool keep_notes = false;

 private:
  // The next line into `line`, at most kMaxRecordingLine characters; false
  // at the end. `too_long` when the rest of it was passed over.
  bool ReadLine(std::string* line, bool* too_long);

  std::istream& in_;
  std::string error_;
  std::size_t line_no_ = 0;
  std::size_t damaged_ = 0;
  std::size_t first_damaged_ = 0;
  std::vector<std::string> notes_;
};

// A recorded body on the wire as the adapter sent it: start mark, the bytes
// as they are (the checksum byte being the last of them) with 04, 05 and 0F
// escaped, end mark. A bad checksum stays bad.
std::vector<std::uint8_t> FrameOfBody(const std::vector<std::uint8_t>& body);

}  // namespace zx::link
