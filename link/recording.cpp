/*
 * Turns link events into lines of text and back, and reads a whole recording from a stream.
 * FormatRecordedLine and ParseRecordedLine share the kind names and the limits on bytes and reason
 * length, so a formatted line parses again. RecordingReader checks the header once in its
 * constructor; after that, each Next pulls lines through ReadLine until one parses, passing over
 * blanks and notes and counting damaged lines. A header error is kept in error_ and stops all
 * further reading. FrameOfBody rebuilds the wire form of a recorded body.
 */
#include "link/recording.h"

#include <charconv>

namespace zx::link {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next word of `rest`, blanks before it skipped.
std::string_view Word(std::string_view* rest) {
  std::size_t i = 0;
  while (i < rest->size() && IsBlank((*rest)[i])) ++i;
  std::size_t j = i;
  while (j < rest->size() && !IsBlank((*rest)[j])) ++j;
  const std::string_view word = rest->substr(i, j - i);
  // At the end of the text both indexes equal its size, so the word is empty and so is the rest;
  // callers take an empty word as the end.
  rest->remove_prefix(j);
  return word;
}

// A carriage return is dropped only at the end, which lets lines ending in CR LF parse like those
// ending in LF.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()))) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::optional<RecordKind> KindOf(std::string_view word) {
  if (word == "rx") return RecordKind::kRx;
  if (word == "tx") return RecordKind::kTx;
  if (word == "open") return RecordKind::kOpen;
  if (word == "close") return RecordKind::kClose;
  return std::nullopt;
}

}  // namespace

const char* KindName(RecordKind kind) {
  switch (kind) {
    case RecordKind::kRx:
      return "rx";
    case RecordKind::kTx:
      return "tx";
    case RecordKind::kOpen:
      return "open";
    case RecordKind::kClose:
      return "close";
  }
  return "?";
}

std::string FormatRecordedLine(std::uint64_t us, RecordKind kind, const std::uint8_t* bytes, std::size_t n) {
  std::string line = std::to_string(us);
  line += ' ';
  line += KindName(kind);
  if (kind == RecordKind::kOpen) return line;
  if (kind == RecordKind::kClose) {
    std::string reason;
    for (std::size_t i = 0; i < n && i < kMaxReason; ++i) {
      const char c = static_cast<char>(bytes[i]);
      // Bytes from 0x80 up fail one of the two tests whether char is signed or not, so they become
      // '?' too.
      reason += c >= 0x20 && c < 0x7F ? c : '?';
    }
    // Blanks around a reason would not read back.
    const std::string_view kept = Trimmed(reason);
    if (!kept.empty()) {
      line += ' ';
      line += kept;
    }
    return line;
  }
  for (std::size_t i = 0; i < n && i < kRxBufSize; ++i) {
    line += ' ';
    // High half first: 0xAF is written as "AF".
    line += kDigits[bytes[i] >> 4];
    line += kDigits[bytes[i] & 15];
  }
  return line;
}

std::string FormatRecordedLine(const RecordedEvent& event) {
  if (event.kind == RecordKind::kClose)
    return FormatRecordedLine(event.us, event.kind, reinterpret_cast<const std::uint8_t*>(event.reason.data()),
                              event.reason.size());
  return FormatRecordedLine(event.us, event.kind, event.bytes.data(), event.bytes.size());
}

bool IsRecordingNote(std::string_view line) { return !line.empty() && line.front() == '#'; }

std::optional<RecordedEvent> ParseRecordedLine(std::string_view line) {
  std::string_view rest = Trimmed(line);
  const std::string_view time = Word(&rest);
  RecordedEvent event;
  // The largest 64-bit value has 20 digits. A 20-digit number can still overflow, which from_chars
  // reports as an error below.
  if (time.empty() || time.size() > 20) return std::nullopt;
  const auto parsed = std::from_chars(time.data(), time.data() + time.size(), event.us, 10);
  // The end pointer must reach the end of the word, or "12x" would pass as 12.
  if (parsed.ec != std::errc() || parsed.ptr != time.data() + time.size()) return std::nullopt;
  const auto kind = KindOf(Word(&rest));
  if (!kind) return std::nullopt;
  event.kind = *kind;
  switch (event.kind) {
    case RecordKind::kOpen:
      if (!Trimmed(rest).empty()) return std::nullopt;
      return event;
    case RecordKind::kClose: {
      const std::string_view reason = Trimmed(rest);
      if (reason.size() > kMaxReason) return std::nullopt;
      for (char c : reason)
        if (c < 0x20 || c >= 0x7F) return std::nullopt;
      event.reason = std::string(reason);
      return event;
    }
    case RecordKind::kRx:
    case RecordKind::kTx:
      // A line with no bytes after its kind is accepted and gives an event with empty bytes.
      for (std::string_view word = Word(&rest); !word.empty(); word = Word(&rest)) {
        // The size is tested before the byte is added, so byte 251 is still taken and a 252nd
        // makes the whole line damaged.
        if (word.size() != 2 || event.bytes.size() == kRxBufSize) return std::nullopt;
        const int high = HexDigit(word[0]);
        const int low = HexDigit(word[1]);
        if (high < 0 || low < 0) return std::nullopt;
        event.bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
      }
      return event;
  }
  return std::nullopt;
}

RecordingReader::RecordingReader(std::istream& in) : in_(in) {
  std::string line;
  bool too_long = false;
  if (!ReadLine(&line, &too_long)) {
    error_ = "empty file: not a recording";
    return;
  }
  std::string_view header = Trimmed(line);
  // Notepad saves a file it edited with a byte-order mark.
  if (header.substr(0, 3) == "\xEF\xBB\xBF") header.remove_prefix(3);
  const std::string_view stem = "# zarvex recording ";
  // Only the stem is compared first, so that "# zarvex recording 2" is reported as an unreadable
  // version, not as some other file.
  if (header.substr(0, stem.size()) != stem) {
    error_ = "not a recording: the first line is not \"" + std::string(kRecordingHeader) + "\"";
  } else if (header != kRecordingHeader) {
    error_ = "recording version " + std::string(header.substr(stem.size())) + " is not one this program reads (1)";
  }
}

bool RecordingReader::ReadLine(std::string* line, bool* too_long) {
  line->clear();
  *too_long = false;
  // Reading goes straight to the stream buffer, so the stream's own state flags are not updated at
  // the end.
  std::streambuf* buf = in_.rdbuf();
  if (buf == nullptr) return false;
  // Tells an empty line from the end of the stream, and lets a last line without a newline still
  // count.
  bool any = false;
  for (;;) {
    const int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) break;
    any = true;
    if (c == '\n') break;
    // Characters past the limit are consumed but not stored; otherwise the tail of a long line
    // would be read as the next line.
    if (line->size() < kMaxRecordingLine)
      line->push_back(static_cast<char>(c));
    else
      *too_long = true;
  }
  if (any) ++line_no_;
  return any;
}

std::optional<RecordedEvent> RecordingReader::Next() {
  if (!error_.empty()) return std::nullopt;
  std::string line;
  bool too_long = false;
  while (ReadLine(&line, &too_long)) {
    if (!too_long) {
      const std::string_view text = Trimmed(line);
      if (text.empty()) continue;
      if (IsRecordingNote(text)) {
        // Notes pile up here until TakeNotes is called.
        if (keep_notes) notes_.emplace_back(Trimmed(text.substr(1)));
        continue;
      }
      if (auto event = ParseRecordedLine(text)) return event;
    }
    if (damaged_++ == 0) first_damaged_ = line_no_;
  }
  return std::nullopt;
}

// Unlike EncodeFrame, this computes no checksum and adds no 00 after the end mark. A body of A1 04
// becomes 0F 0F A1 05 04 04.
std::vector<std::uint8_t> FrameOfBody(const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> out = {kStartByte, kStartByte};
  for (std::uint8_t b : body) {
    if (b == kStartByte || b == kEscapeByte || b == kEndMark) out.push_back(kEscapeByte);
    out.push_back(b);
  }
  out.push_back(kEndMark);
  return out;
}

}  // namespace zx::link
