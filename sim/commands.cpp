#include "sim/commands.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <sstream>

#include "link/codec.h"
#include "link/messages.h"

namespace zx::sim {
namespace {

struct ButtonName {
  const char* name;
  std::uint8_t group;
  std::uint8_t code;
};

constexpr ButtonName kButtons[] = {
    {"map", 0x84, 0x02},      {"dest", 0x84, 0x04},     {"menu", 0x84, 0x01},
    {"maint", 0x80, 0x01},    {"calendar", 0x80, 0x08}, {"language", 0x80, 0x40},
    {"ff", 0x40, 0x94},       {"rr", 0x40, 0x95},       {"fs", 0x40, 0x98},
    {"rs", 0x40, 0x99},
};
// As the settings window names them, in the same order.
constexpr const char* kButtonCaptions[] = {"MAP",     "DEST",    "MENU",    "MAINT",   "CALENDAR",
                                           "LANGUAGE", "Track >", "< Track", "Seek >>", "<< Seek"};
constexpr std::size_t kCdButtonsFrom = 6;

// A bound function button's keystroke ends with a beep: modifiers, a 0.3 s
// pause, the key, then the beep request. Its absence within this long means
// the program has no binding in force for the button.
constexpr int kBeepWaitSteps = 30;
constexpr std::chrono::milliseconds kBeepWaitStep{50};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> Split(std::string_view line) {
  if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

template <typename T>
bool ParseNumber(std::string_view s, int base, T max, T* out) {
  unsigned long v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty() || v > max) return false;
  *out = static_cast<T>(v);
  return true;
}

// A byte: one or two hex digits, optionally with a 0x in front.
bool ParseHexByte(std::string_view s, std::uint8_t* out) {
  if (s.size() > 2 && (s.substr(0, 2) == "0x" || s.substr(0, 2) == "0X")) s.remove_prefix(2);
  return s.size() <= 2 && ParseNumber<std::uint8_t>(s, 16, 0xFF, out);
}

bool ParseHexBytes(const std::vector<std::string>& words, std::size_t from, std::size_t to,
                   std::vector<std::uint8_t>* out, std::string* message) {
  for (std::size_t i = from; i < to; ++i) {
    std::uint8_t b;
    if (!ParseHexByte(words[i], &b)) {
      *message = "not a hex byte: " + words[i];
      return false;
    }
    out->push_back(b);
  }
  return true;
}

// A time-out ends an expect line: three or more decimal digits, or digits
// followed by "ms"; a one- or two-digit token is always a hex byte.
bool ParseTimeout(std::string_view s, std::chrono::milliseconds* out) {
  bool suffix = false;
  if (s.size() > 2 && s.substr(s.size() - 2) == "ms") {
    s.remove_suffix(2);
    suffix = true;
  }
  if (!suffix && s.size() < 3) return false;
  if (!std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  unsigned v = 0;
  if (!ParseNumber<unsigned>(s, 10, 3600000u, &v)) return false;
  *out = std::chrono::milliseconds(v);
  return true;
}

// What follows the command word, without a comment (" #...") and the blanks
// around it: a file name may hold blanks, as the program's recordings do.
std::string_view RestOfLine(std::string_view line) {
  if (const auto hash = line.find(" #"); hash != std::string_view::npos) line = line.substr(0, hash);
  const auto begin = line.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  line.remove_prefix(begin);
  line.remove_prefix(std::min(line.size(), line.find_first_of(" \t")));
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  line.remove_prefix(first);
  line.remove_suffix(line.size() - 1 - line.find_last_not_of(" \t\r"));
  return line;
}

std::string_view Unquoted(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

}  // namespace

std::optional<std::array<std::uint8_t, 2>> ButtonByName(std::string_view name) {
  const std::string n = Lower(name);
  for (const auto& b : kButtons) {
    if (n == b.name) return std::array<std::uint8_t, 2>{b.group, b.code};
  }
  return std::nullopt;
}

std::vector<std::uint8_t> Noise(std::size_t n, std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::uint8_t> out;
  out.reserve(n);
  while (out.size() < n) {
    const auto b = static_cast<std::uint8_t>(byte(rng));
    const bool last = out.size() + 1 == n;
    if (b == link::kStartByte && (last || (!out.empty() && out.back() == link::kStartByte))) continue;
    out.push_back(b);
  }
  return out;
}

std::string HelpText() {
  return "commands:\n"
         "  attach | detach          plug the adapter in / pull it out\n"
         "  other on|off             another D2XX device present or not\n"
         "  version MAJ MIN MODE     the adapter's version and mode from now on, reported\n"
         "                           at once, e.g. version 1 5 C (modes C b c d e)\n"
         "  answer [on|off]          the adapter answers status and mode requests with\n"
         "                           its version report, as the real one does (no\n"
         "                           argument: show the setting)\n"
         "  quiet on|off             leave out the lines that come by themselves: the\n"
         "                           status poll, its answers, refused opens\n"
         "  button NAME | G C        map dest menu maint calendar language ff rr fs rs,\n"
         "                           or group and code in hex, e.g. button 84 02\n"
         "  touch X Y                a finger down at X Y (decimal 0..255) that stays:\n"
         "                           the report repeats about 12 times a second, as the\n"
         "                           head unit sends it, so holding it still gives the\n"
         "                           right click after the hold time; touch again to move\n"
         "  release                  the finger lifts: the release report (touch 0 0)\n"
         "  frame HEX...             payload framed with a good checksum\n"
         "  badsum HEX...            payload framed with a checksum off by one: the\n"
         "                           program drops it, closes the adapter and opens it\n"
         "                           again (closed, opened and the FT_ calls follow)\n"
         "  raw HEX...               bytes as they are\n"
         "  noise N                  N random bytes that never start a frame\n"
         "  wait MS                  pause (scripts)\n"
         "  expect HEX... [MS]       wait for a write with that payload; MS has 3+ digits\n"
         "                           or ends in ms (default 2000)\n"
         "  replay FILE [SPEED]      send a recording's frames with their spacing, SPEED\n"
         "                           times as fast (default 1; 0 as fast as possible);\n"
         "                           requests are answered meanwhile\n"
         "  replay stop | wait       end the replay / wait for its end (scripts)\n"
         "  record FILE | stop       write what the program sends, as a recording\n"
         "  help | quit\n"
         "a line that comes several times in a row is shown once, with its count (x12)\n";
}

bool IsPeriodic(const Event& event) {
  if (event.kind == Event::Kind::kOpenFailed) return true;
  if (event.kind == Event::Kind::kAnswer) return event.text == "CmdStatus";
  return event.kind == Event::Kind::kWrite && event.checksum_ok &&
         event.payload == std::vector<std::uint8_t>{CmdStatus, 0x01};
}

Commands::Commands(Simulator& sim, Sleep sleep)
    : sim_(sim),
      sleep_(std::move(sleep)),
      rng_(std::random_device{}()),
      replay_(std::make_unique<Replay>(sim_, [this](const std::string& text) {
        if (say_) say_(text);
      })) {}

std::string Commands::ButtonOutcome(const std::array<std::uint8_t, 2>& gc, std::size_t events_from) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "A1 %02X %02X", gc[0], gc[1]);
  std::size_t row = std::size(kButtons);
  for (std::size_t i = 0; i < std::size(kButtons); ++i) {
    if (kButtons[i].group == gc[0] && kButtons[i].code == gc[1]) row = i;
  }
  if (row == std::size(kButtons)) {
    return std::string("sent ") + hex + ": no head-unit button has this code, so nothing is bound to it";
  }
  const std::string sent = std::string("sent ") + kButtonCaptions[row] + " (" + hex + ")";
  if (row >= kCdButtonsFrom) {
    return sent + "; a CD button presses its key without a beep: if nothing happens on the PC, "
                  "nothing is bound to it (tab \"Назначение кнопок CD\")";
  }
  for (int step = 0; step < kBeepWaitSteps; ++step) {
    const std::vector<Event> events = sim_.Events();
    for (std::size_t i = std::min(events_from, events.size()); i < events.size(); ++i) {
      const Event& e = events[i];
      if (e.kind == Event::Kind::kWrite && e.checksum_ok && e.payload == std::vector<std::uint8_t>{0xF0, 0x01})
        return sent + "; the program pressed its key and beeped";
    }
    sleep_(kBeepWaitStep);
  }
  return sent + "; no beep within 1.5 s: nothing is bound to " + kButtonCaptions[row] +
         " in the program (tick it on the tab \"Назначение кнопок\" and give it a key)";
}

Commands::Outcome Commands::Run(std::string_view line, std::string* message) {
  message->clear();
  const std::vector<std::string> w = Split(line);
  if (w.empty()) return Outcome::kOk;
  const std::string cmd = Lower(w[0]);
  const std::size_t argc = w.size() - 1;
  auto usage = [&](const char* text) {
    *message = std::string("usage: ") + text;
    return Outcome::kError;
  };

  if (cmd == "replay") return Replaying(RestOfLine(line), message);
  if (cmd == "record") return Recording(RestOfLine(line), message);
  if (cmd == "help" || cmd == "?") {
    *message = HelpText();
  } else if (cmd == "quit" || cmd == "exit") {
    return Outcome::kQuit;
  } else if (cmd == "attach") {
    sim_.Attach();
  } else if (cmd == "detach") {
    sim_.Detach();
  } else if (cmd == "other") {
    if (argc != 1 || (Lower(w[1]) != "on" && Lower(w[1]) != "off")) return usage("other on|off");
    sim_.AttachOther(Lower(w[1]) == "on");
  } else if (cmd == "version") {
    std::uint8_t major, minor, mode;
    if (argc != 3 || !ParseNumber<std::uint8_t>(w[1], 10, 255, &major) ||
        !ParseNumber<std::uint8_t>(w[2], 10, 255, &minor) ||
        !(w[3].size() == 1 ? (mode = static_cast<std::uint8_t>(w[3][0]), true)
                           : ParseHexByte(w[3], &mode))) {
      return usage("version MAJ MIN MODECHAR (e.g. version 1 5 C)");
    }
    sim_.SetIdentity({major, minor, mode});
    sim_.SendFrame({MsgVersion, major, minor, mode});
  } else if (cmd == "answer") {
    if (argc == 1 && (Lower(w[1]) == "on" || Lower(w[1]) == "off")) {
      sim_.SetAutoAnswer(Lower(w[1]) == "on");
    } else if (argc != 0) {
      return usage("answer [on|off]");
    }
    const Identity id = sim_.identity();
    *message = std::string("answer ") + (sim_.auto_answer() ? "on" : "off") + ", version " +
               std::to_string(id.major) + "." + std::to_string(id.minor) + " " +
               std::string(1, static_cast<char>(id.mode));
    return Outcome::kOk;
  } else if (cmd == "quiet") {
    if (argc != 1 || (Lower(w[1]) != "on" && Lower(w[1]) != "off")) return usage("quiet on|off");
    quiet_ = Lower(w[1]) == "on";
  } else if (cmd == "button") {
    std::array<std::uint8_t, 2> gc{};
    if (argc == 1) {
      const auto b = ButtonByName(w[1]);
      if (!b) return usage("button map|dest|menu|maint|calendar|language|ff|rr|fs|rs");
      gc = *b;
    } else if (argc != 2 || !ParseHexByte(w[1], &gc[0]) || !ParseHexByte(w[2], &gc[1])) {
      return usage("button NAME | button GROUP CODE (hex)");
    }
    const std::size_t from = sim_.Events().size();
    sim_.SendFrame({0xA1, gc[0], gc[1]});
    if (sim_.device_open()) *message = ButtonOutcome(gc, from);
  } else if (cmd == "touch") {
    std::uint8_t x, y;
    if (argc != 2 || !ParseNumber<std::uint8_t>(w[1], 10, 255, &x) ||
        !ParseNumber<std::uint8_t>(w[2], 10, 255, &y)) {
      return usage("touch X Y (decimal 0..255)");
    }
    // 0 0 is the release report itself: the finger is lifted, not held there.
    if (x == 0 && y == 0) {
      sim_.ReleaseTouch();
    } else {
      sim_.HoldTouch(x, y);
    }
  } else if (cmd == "release") {
    sim_.ReleaseTouch();
  } else if (cmd == "frame" || cmd == "badsum" || cmd == "raw") {
    std::vector<std::uint8_t> bytes;
    if (!ParseHexBytes(w, 1, w.size(), &bytes, message)) return Outcome::kError;
    if (cmd == "raw" && bytes.empty()) return usage("raw HEX...");
    if (cmd == "frame") sim_.SendFrame(bytes);
    if (cmd == "badsum") sim_.SendBadChecksum(bytes);
    if (cmd == "raw") sim_.SendRaw(bytes);
  } else if (cmd == "noise") {
    unsigned n = 0;
    if (argc != 1 || !ParseNumber<unsigned>(w[1], 10, 65536u, &n)) return usage("noise N (0..65536)");
    sim_.SendRaw(Noise(n, rng_));
  } else if (cmd == "wait") {
    unsigned ms = 0;
    if (argc != 1 || !ParseNumber<unsigned>(w[1], 10, 3600000u, &ms)) return usage("wait MS");
    sleep_(std::chrono::milliseconds(ms));
  } else if (cmd == "expect") {
    auto timeout = kDefaultExpectTimeout;
    std::size_t end = w.size();
    if (end > 1 && ParseTimeout(w[end - 1], &timeout)) --end;
    std::vector<std::uint8_t> want;
    if (!ParseHexBytes(w, 1, end, &want, message)) return Outcome::kError;
    if (want.empty()) return usage("expect HEX... [TIMEOUT_MS]");
    const auto got = sim_.WaitFor(
        [&](const Event& e) {
          return e.kind == Event::Kind::kWrite && e.checksum_ok && e.payload == want;
        },
        timeout);
    if (!got) {
      std::string text = "expect timed out:";
      for (std::size_t i = 1; i < end; ++i) text += " " + w[i];
      *message = text;
      return Outcome::kTimeout;
    }
  } else {
    *message = "unknown command: " + w[0] + " (try help)";
    return Outcome::kError;
  }
  const bool sends = cmd == "version" || cmd == "button" || cmd == "touch" || cmd == "release" ||
                     cmd == "frame" || cmd == "badsum" || cmd == "raw" || cmd == "noise";
  // The bytes of a closed adapter are lost, as on the real one; say so rather
  // than leave the user wondering why the program did nothing.
  if (sends && !sim_.device_open()) {
    *message = sim_.connected() ? "note: the program has not opened the adapter; bytes lost"
                                : "note: no program connected; bytes lost";
  }
  return Outcome::kOk;
}

void Commands::Observe(const Event& event) {
  recording_.Observe(event);
  replay_->Observe(event);
}

Commands::Outcome Commands::Replaying(std::string_view rest, std::string* message) {
  if (rest.empty()) {
    *message = "usage: replay FILE [SPEED] | replay stop | replay wait";
    return Outcome::kError;
  }
  if (rest == "stop") {
    replay_->Stop();
    return Outcome::kOk;
  }
  if (rest == "wait") {
    if (!replay_->WaitDone(std::chrono::hours(24))) return Outcome::kTimeout;
    return Outcome::kOk;
  }
  // A last word that is a number is the speed.
  double speed = 1;
  const auto blank = rest.find_last_of(" \t");
  if (blank != std::string_view::npos) {
    const std::string last(rest.substr(blank + 1));
    char* end = nullptr;
    const double v = std::strtod(last.c_str(), &end);
    if (!last.empty() && end == last.c_str() + last.size() && last.find_first_not_of("0123456789.") == std::string::npos) {
      if (!(v >= 0 && v <= 1000)) {
        *message = "usage: replay FILE [SPEED], SPEED 0 to 1000";
        return Outcome::kError;
      }
      speed = v;
      rest = rest.substr(0, rest.find_last_not_of(" \t", blank) + 1);
    }
  }
  return replay_->Start(std::string(Unquoted(rest)), speed, message) ? Outcome::kOk : Outcome::kError;
}

Commands::Outcome Commands::Recording(std::string_view rest, std::string* message) {
  if (rest.empty()) {
    *message = "usage: record FILE | record stop";
    return Outcome::kError;
  }
  if (rest == "stop") {
    recording_.Stop();
    return Outcome::kOk;
  }
  return recording_.Start(std::string(Unquoted(rest)), message) ? Outcome::kOk : Outcome::kError;
}

}  // namespace zx::sim
