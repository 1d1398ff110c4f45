// zxrec-pcapng: a drive recording (.zxrec) as a pcapng file for Wireshark.
//
//   zxrec-pcapng RECORDING [OUT.pcapng] [--start UNIX_SECONDS]
//
// One packet per event, at the recording's start plus the event's time, on
// one interface of link type USER0 (147). A packet's first byte is the
// event's kind, 0 rx, 1 tx, 2 open, 3 close; the event's bytes follow (a
// frame's body with its checksum byte, a request's payload, a close's reason
// as text). tools/wireshark/zarvex.lua names the fields. The start is taken
// from the file's name when it is the program's ("2027-01-02 23-45-10.zxrec",
// read as UTC), else from --start, else 0. Damaged lines are skipped and
// counted on stderr. The file's notes (events dropped, the size limit's stop)
// become the comments of the packets they follow. OUT defaults to RECORDING
// with .pcapng for .zxrec.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "link/recording.h"

namespace {

constexpr std::uint16_t kLinkTypeUser0 = 147;

void Put32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void Put16(std::string& out, std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); }

// A block: type, total length, body padded to 4 bytes, total length again.
void Block(std::ostream& out, std::uint32_t type, const std::string& body) {
  std::string padded = body;
  padded.resize((padded.size() + 3) / 4 * 4, '\0');
  std::string block;
  const auto total = static_cast<std::uint32_t>(12 + padded.size());
  Put32(block, type);
  Put32(block, total);
  block += padded;
  Put32(block, total);
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
long long DaysFromCivil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097LL + static_cast<long long>(doe) - 719468;
}

// The program names a recording by its start: "YYYY-MM-DD HH-MM-SS...".
bool StartFromName(const std::string& path, long long* seconds) {
  std::string name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
  int y, mo, d, h, mi, s;
  char tail;
  if (std::sscanf(name.c_str(), "%4d-%2d-%2d %2d-%2d-%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 7) return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
  *seconds = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + s;
  return true;
}

int Usage() {
  std::fputs("usage: zxrec-pcapng RECORDING [OUT.pcapng] [--start UNIX_SECONDS]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  long long start = 0;
  bool start_given = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--start") == 0 && i + 1 < argc) {
      char* end = nullptr;
      start = std::strtoll(argv[++i], &end, 10);
      if (*end != '\0') return Usage();
      start_given = true;
    } else if (argv[i][0] == '-') {
      return Usage();
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty() || files.size() > 2) return Usage();
  std::ifstream in(files[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zxrec-pcapng: cannot read %s\n", files[0].c_str());
    return 1;
  }
  zx::link::RecordingReader reader(in);
  if (!reader.error().empty()) {
    std::fprintf(stderr, "zxrec-pcapng: %s: %s\n", files[0].c_str(), reader.error().c_str());
    return 1;
  }
  if (!start_given) StartFromName(files[0], &start);
  std::string out_path = files.size() == 2 ? files[1] : files[0];
  if (files.size() == 1) {
    const std::string ext = zx::link::kRecordingExtension;
    if (out_path.size() > ext.size() && out_path.compare(out_path.size() - ext.size(), ext.size(), ext) == 0)
      out_path.resize(out_path.size() - ext.size());
    out_path += ".pcapng";
  }
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::fprintf(stderr, "zxrec-pcapng: cannot write %s\n", out_path.c_str());
    return 1;
  }

  std::string shb;
  Put32(shb, 0x1A2B3C4D);  // byte-order magic
  Put16(shb, 1);
  Put16(shb, 0);
  Put32(shb, 0xFFFFFFFF);  // section length unknown
  Put32(shb, 0xFFFFFFFF);
  Block(out, 0x0A0D0D0A, shb);
  std::string idb;
  Put16(idb, kLinkTypeUser0);
  Put16(idb, 0);
  Put32(idb, 0);  // no snapshot limit
  Block(out, 1, idb);

  // A note ("# 3 events dropped ...", the size limit's stop) is the comment
  // of the packet before it, of the first when it comes before every event:
  // each packet waits for the notes that follow it.
  std::size_t packets = 0;
  std::string waiting;  // the packet's block body without its options
  std::vector<std::string> comments;
  const auto write_waiting = [&] {
    if (waiting.empty()) return;
    std::string epb = waiting;
    for (const std::string& comment : comments) {
      const std::string text = comment.substr(0, 0xFFFF);
      Put16(epb, 1);  // opt_comment
      Put16(epb, static_cast<std::uint16_t>(text.size()));
      epb += text;
      epb.resize((epb.size() + 3) / 4 * 4, '\0');
    }
    if (!comments.empty()) Put32(epb, 0);  // opt_endofopt
    Block(out, 6, epb);
    ++packets;
    waiting.clear();
    comments.clear();
  };
  reader.keep_notes = true;
  while (auto e = reader.Next()) {
    for (auto& note : reader.TakeNotes()) comments.push_back(std::move(note));
    // The notes so far belong to the packet that waits (or to this one, the first).
    if (!waiting.empty()) write_waiting();
    std::string data(1, static_cast<char>(e->kind));
    if (e->kind == zx::link::RecordKind::kClose)
      data += e->reason;
    else
      data.append(e->bytes.begin(), e->bytes.end());
    const auto ts = static_cast<std::uint64_t>(start) * 1000000 + e->us;
    Put32(waiting, 0);
    Put32(waiting, static_cast<std::uint32_t>(ts >> 32));
    Put32(waiting, static_cast<std::uint32_t>(ts));
    Put32(waiting, static_cast<std::uint32_t>(data.size()));
    Put32(waiting, static_cast<std::uint32_t>(data.size()));
    waiting += data;
    waiting.resize((waiting.size() + 3) / 4 * 4, '\0');
  }
  for (auto& note : reader.TakeNotes()) comments.push_back(std::move(note));
  write_waiting();
  out.flush();
  if (!out) {
    std::fprintf(stderr, "zxrec-pcapng: cannot write %s\n", out_path.c_str());
    return 1;
  }
  std::fprintf(stderr, "zxrec-pcapng: %zu packets to %s", packets, out_path.c_str());
  if (reader.damaged())
    std::fprintf(stderr, "; %zu damaged lines skipped (the first: line %zu)", reader.damaged(),
                 reader.first_damaged_line());
  std::fputc('\n', stderr);
  return 0;
}
