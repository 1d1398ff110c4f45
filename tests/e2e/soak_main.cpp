// The soak: the real zarvex.exe under Wine with the virtual adapter for a
// bounded time, under a seeded random mix of what a car's bus and its user
// can throw at it. Not part of make test; run with make soak.
//
//   zx_soak [--seconds N] [--seed N]
//
// The run alternates segments and faults. A segment is a random list of
// whole, good frames of every type, sent frame by frame with pauses or as one
// burst at full line rate, with over-long bodies and line noise that cannot
// start a frame mixed in, and random texts from a test client (beep and
// status commands, unknown commands, any bytes). A fault is a bad checksum,
// random bytes of any value, an unplug and replug, the tray menu's settings
// window opened and closed, the client releasing and taking the adapter, a
// client announcement (its own, or another window's and then its own again),
// or the client not handling messages for a while. Faults may lose what is on
// the line; segments must lose nothing.
//
// Counting: version reports carry a mode character, and the program answers
// each report whose mode differs from the selected one with a mode request.
// The segment's version reports alternate at random between the modes, so
// the number of mode requests the program writes is the number of reports it
// acted on, which must be the number the segment should have caused. Every
// version report is also forwarded to the client, which counts them too.
//
// Checked at the end: the program still runs and shows no error box, no
// frame of a segment was lost, a final version report is answered within the
// normal latency (the median of the last reports against that of the first
// ones), and the working set, handle count and GDI and USER object counts,
// sampled from outside through the probe (process-stats: GetProcessMemoryInfo,
// GetProcessHandleCount, GetGuiResources), are flat. Wine gives 0 for the
// last three, so the probe's counts that Wine keeps as well are flat too: the
// process's entries in the kernel's handle table, the live entries of its GDI
// handle table and its windows.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "link/codec.h"
#include "tests/e2e/harness.h"

namespace zx::e2e {
namespace {

constexpr char kSettingsKey[] = "Software\\Velmora\\Zarvex Adapter";

using Kind = sim::Event::Kind;

constexpr std::uint8_t kModes[] = {0x43, 0x62, 0x63, 0x64, 0x65};  // mode characters 1 to 5

// The power and session messages the probe sends to the main window.
constexpr unsigned kWmQueryEndSession = 0x0011;
constexpr unsigned kWmEndSession = 0x0016;
constexpr unsigned kWmPowerBroadcast = 0x0218;
constexpr unsigned kPbtApmSuspend = 0x0004;
constexpr unsigned kPbtApmResumeSuspend = 0x0007;
constexpr unsigned kPbtApmResumeAutomatic = 0x0012;
constexpr unsigned long kEndSessionLogoff = 0x80000000ul;


bool IsLeftDown(const std::string& l) { return l.rfind("mouse\tldown", 0) == 0; }
bool IsLeftUp(const std::string& l) { return l.rfind("mouse\tlup", 0) == 0; }

struct Sample {
  double at_s;
  unsigned long long working_set;
  unsigned long handles, gdi, user;  // as the system's calls give them (0 throughout under Wine)
  // What Wine counts too: the process's entries in the kernel's handle table,
  // the live entries of its GDI handle table, its windows; -1: not readable.
  long table_handles, table_gdi, windows;
  unsigned long long rss;  // the same process from the Linux side
};

struct Soak {
  Session session;
  std::unique_ptr<Child> program;
  std::mt19937 rng;
  int selected = 0;  // mode number the program has selected, 0: none
  // Tallies.
  long segments = 0, frames = 0, bursts = 0, oversized = 0, expected = 0, acted = 0, lost = 0, extra = 0;
  long bad_checksums = 0, noise = 0, unplugs = 0, tray = 0;
  long client_texts = 0, announcements = 0, releases = 0, hangs = 0;
  long suspends = 0, session_ends = 0;
  long forwards_expected = 0, forwards_seen = 0;
  std::unique_ptr<Child> client;
  std::unique_ptr<Child> watch;  // the probe's watch-input: the program's injected input
  std::vector<Sample> samples;
  std::vector<double> first_latency, last_latency;
  Clock::time_point start = Clock::now();
  std::vector<std::string> failures;

  explicit Soak(unsigned seed) : rng(seed) {}

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  std::uint8_t AnyByte() { return static_cast<std::uint8_t>(Pick(256)); }
  sim::Simulator& sim() { return session.sim(); }

  void Fail(const std::string& what) {
    std::fprintf(stderr, "soak: %s\n", what.c_str());
    failures.push_back(what);
  }

  static int ModeOf(const sim::Event& e) {
    return e.kind == Kind::kWrite && e.checksum_ok && e.payload.size() == 2 && e.payload[0] == 0xFA
               ? e.payload[1]
               : 0;
  }
  long ModeWrites() {
    long n = 0;
    for (const auto& e : sim().Events()) n += ModeOf(e) != 0;
    return n;
  }

  // Lets every answer come out, learns the program's mode from the last mode
  // request, and starts counting afresh; the mode requests seen since the
  // last time.
  long Settle() {
    while (sim().WaitFor([](const sim::Event& e) { return ModeOf(e) != 0; }, 400ms)) {
    }
    long n = 0;
    for (const auto& e : sim().Events()) {
      if (int m = ModeOf(e)) selected = m, ++n;
    }
    sim().ClearEvents();
    return n;
  }

  bool Reopened(const char* after) {
    const std::string seen = ExpectOpenAndConfigure(sim(), 20s);
    if (seen.empty()) return true;
    Fail(std::string("no reopen after ") + after + ": " + seen);
    return false;
  }

  // A report with mode `m` (1 to 5) and its effect on the count.
  std::vector<std::uint8_t> Version(int m) {
    if (m != selected) ++expected, selected = m;
    return {0xAF, static_cast<std::uint8_t>(1 + Pick(9)), static_cast<std::uint8_t>(Pick(20)), kModes[m - 1]};
  }

  std::vector<std::uint8_t> AnyFrame() {
    switch (Pick(8)) {
      case 0: return Version(1 + Pick(5));
      case 1: return {0xAF, 1, 2, static_cast<std::uint8_t>(Pick(2) ? 0x61 : AnyByte() | 0x80)};  // no mode
      case 2: return {0xA1, AnyByte(), AnyByte()};
      case 3: return {0xA0, AnyByte(), AnyByte()};
      case 4: return {static_cast<std::uint8_t>(std::array{0xA3, 0xA4, 0xA8}[Pick(3)]), AnyByte()};
      case 5: {
        std::vector<std::uint8_t> f{static_cast<std::uint8_t>(Pick(2) ? 0xA9 : 0xAA)};
        for (int i = 0; i < 6; ++i) f.push_back(AnyByte());
        return f;
      }
      case 6: {  // a type nobody handles, any length
        std::vector<std::uint8_t> f{static_cast<std::uint8_t>(std::array{0xA2, 0x9F, 0xB0, 0x00, 0xFF}[Pick(5)])};
        for (int i = Pick(40); i > 0; --i) f.push_back(AnyByte());
        return f;
      }
      default: return Version(1 + Pick(5));
    }
  }

  // A text the client may send in a segment: none that places a request or
  // releases the adapter. The program keeps one request slot, last writer
  // wins, and a client's text is taken even while the program waits on a text
  // it sends that client, so a beep could replace the mode request being
  // counted. Those commands are sent between segments.
  std::string ClientBytes() {
    static const char* const kTexts[] = {"03A501", "03B002", "03b000", "03f001", "zz", "03B0", ""};
    if (Pick(2)) return kTexts[Pick(7)];
    std::string bytes;
    for (int n = Pick(24); n > 0; --n) bytes.push_back(static_cast<char>(1 + Pick(255)));
    if (bytes.size() >= 4 && (bytes.compare(2, 2, "F0") == 0 || bytes.compare(2, 2, "B1") == 0)) bytes[2] = 'x';
    if (bytes.size() >= 6 && bytes.compare(2, 4, "B000") == 0) bytes[5] = '2';
    return bytes;
  }

  // Commands that place a request: beeps of any code, status requests.
  std::string ClientRequest() {
    static const char* const kTexts[] = {"03F001", "03F0FF", "03F00a", "03F07", "03B1", "03B101"};
    return kTexts[Pick(6)];
  }

  void ClientSends(const std::string& bytes) {
    ++client_texts;
    std::string hex;
    for (unsigned char c : bytes) {
      char two[4];
      std::snprintf(two, sizeof two, "%02X ", c);
      hex += two;
    }
    client->WriteLine(bytes.empty() ? "send -" : "send-bytes " + hex);
  }

  static bool IsVersionText(const std::string& line) {
    const auto f = Fields(line);
    return f.size() >= 2 && f[0] == "text" && f[1].rfind("04AF", 0) == 0;
  }

  void Segment() {
    ++segments;
    const bool burst = Pick(3) == 0;
    bursts += burst;
    std::vector<std::uint8_t> wire;
    const long expected_before = expected;
    const size_t client_mark = client->Lines().size();
    long versions = 0;
    for (int i = 1 + Pick(40); i > 0; --i) {
      std::vector<std::uint8_t> bytes;
      if (Pick(12) == 0) {
        // Longer than any body: dropped by the decoder, which hunts on.
        ++oversized;
        bytes = {0x0F, 0x0F};
        bytes.insert(bytes.end(), 252 + Pick(200), 0x11);
        bytes.push_back(0x04);
      } else if (Pick(10) == 0) {
        // Noise between frames that cannot start one.
        for (int n = 1 + Pick(20); n > 0; --n) {
          std::uint8_t b = AnyByte();
          bytes.push_back(b == 0x0F ? 0x00 : b);
        }
      } else if (Pick(8) == 0) {
        ClientSends(ClientBytes());
        continue;
      } else {
        ++frames;
        const auto payload = AnyFrame();
        versions += payload[0] == 0xAF;
        bytes = link::EncodeFrame(payload);
        bytes.pop_back();  // the 00 is only behind the program's own writes
      }
      if (burst) {
        wire.insert(wire.end(), bytes.begin(), bytes.end());
      } else {
        sim().SendRaw(bytes);
        std::this_thread::sleep_for(Ms(Pick(30)));  // the pauses are the point here
      }
    }
    if (burst) sim().SendRaw(wire);
    const long want = expected - expected_before;
    // 19200 baud carries about 2 bytes a millisecond; allow ample time.
    const auto deadline = Clock::now() + 5s;
    while (ModeWrites() < want && Clock::now() < deadline)
      sim().WaitFor([](const sim::Event& e) { return ModeOf(e) != 0; }, 200ms);
    const long got = Settle();
    // The client hears of every version report of the segment.
    long heard = 0;
    size_t from = client_mark;
    const auto until = Clock::now() + 3s;
    while (heard < versions) {
      const auto i = client->WaitLine(IsVersionText, std::chrono::duration_cast<Ms>(until - Clock::now()), from);
      if (!i) break;
      ++heard;
      from = *i + 1;
    }
    forwards_expected += versions;
    forwards_seen += std::min(heard, versions);
    if (heard < versions)
      Fail("segment " + std::to_string(segments) + ": " + std::to_string(versions - heard) +
           " version report(s) not forwarded to the client");
    acted += std::min(got, want);
    if (got < want) {
      lost += want - got;
      Fail("segment " + std::to_string(segments) + ": " + std::to_string(want - got) + " version report(s) lost");
    } else if (got > want) {
      extra += got - want;
      Fail("segment " + std::to_string(segments) + ": " + std::to_string(got - want) + " mode request(s) too many");
    }
  }

  void Fault() {
    switch (Pick(11)) {
      case 0:
      case 1: {
        ++bad_checksums;
        sim().SendBadChecksum({0xA1, AnyByte(), AnyByte()});
        Reopened("a bad checksum");
        break;
      }
      case 2: {
        // Any bytes at all: they may start a frame that swallows what follows,
        // so the line is reset by an unplug afterwards.
        ++noise;
        std::vector<std::uint8_t> bytes;
        for (int n = 1 + Pick(200); n > 0; --n) bytes.push_back(AnyByte());
        sim().SendRaw(bytes);
        std::this_thread::sleep_for(200ms);  // let them be read before the unplug
        Replug();
        break;
      }
      case 3:
        Replug();
        break;
      case 4:
        TrayClicks();
        break;
      case 5: {
        // Released: the next frame is dropped and the adapter closed until the
        // client takes it again.
        ++releases;
        ClientSends("03B000");
        std::this_thread::sleep_for(100ms);  // the text is taken before the frame comes
        sim().SendFrame({0xA3, 0x01});
        if (!sim().WaitFor([](const sim::Event& e) { return e.kind == Kind::kClose; }, 10s))
          Fail("the adapter stayed open after the client released it");
        ClientSends("03B001");
        Reopened("the client's release and take");
        break;
      }
      case 6:
        ++announcements;
        // Another window takes over for a moment; texts meanwhile go to it.
        if (Pick(2)) client->WriteLine("announce 0x" + std::to_string(10000 + Pick(50000)));
        client->WriteLine("announce");
        if (!client->WaitLine([](const std::string& l) { return l.rfind("answer", 0) == 0; }, 10s,
                              client->Lines().size()))
          Fail("an announcement went unanswered");
        break;
      case 7:
        for (int n = 1 + Pick(5); n > 0; --n) ClientSends(ClientRequest());
        break;
      case 9:
        SuspendResume();
        break;
      case 10:
        CancelledSessionEnd();
        break;
      default:
        // The client handles nothing for a while: a text to it times out and
        // it is skipped until it answers again.
        ++hangs;
        client->WriteLine("hang 1500");
        sim().SendFrame({0xA3, 0x02});
        if (!client->WaitLine([](const std::string& l) { return l.rfind("awake", 0) == 0; }, 10s,
                              client->Lines().size()))
          Fail("the test client did not wake up");
        std::this_thread::sleep_for(200ms);  // its window answers the program's wait
        break;
    }
    Settle();
  }

  // A message to the main window through the probe, bounded; its result, or
  // nullopt (and a failure) when it was not taken.
  std::optional<unsigned long long> SendToMain(unsigned msg, unsigned long long wparam, unsigned long long lparam) {
    const auto r = session.Probe(
        {"send-message", "TForm1", "-", std::to_string(msg), std::to_string(wparam), std::to_string(lparam)});
    for (const auto& line : r.lines) {
      const auto f = Fields(line);
      if (f.size() >= 2 && f[0] == "result") return std::stoull(f[1]);
    }
    Fail("message " + std::to_string(msg) + " to the main window: " + r.Text());
    return std::nullopt;
  }

  // A finger on the panel, so that the program holds the left button down;
  // the watch's line count before the press came, or nullopt.
  std::optional<size_t> HoldFinger() {
    sim().SendFrame({0xA0, 0x00, 0x00});  // a finger left down by a segment comes up first
    const size_t mark = watch->Lines().size();
    sim().SendFrame({0xA0, static_cast<std::uint8_t>(60 + Pick(100)), static_cast<std::uint8_t>(60 + Pick(60))});
    const auto down = watch->WaitLine(IsLeftDown, 5s, mark);
    if (!down) {
      Fail("a touch gave no press");
      return std::nullopt;
    }
    return *down + 1;
  }

  // A version report that changes the mode is answered within `within`.
  bool Answers(const char* after, Ms within) {
    const int m = selected % 5 + 1;
    sim().SendFrame({0xAF, 1, 5, kModes[m - 1]});
    if (!sim().WaitFor([&](const sim::Event& e) { return ModeOf(e) == m; }, within)) {
      Fail(std::string("no answer to a version report after ") + after);
      return false;
    }
    selected = m;
    return true;
  }

  // Sleep and wake as a car PC has them: the suspend notice with a finger
  // down, the adapter gone while asleep (the handle the program held fails),
  // the resume notices, and the device back a moment later, listed at first
  // but refusing opens as a USB device does while it starts.
  void SuspendResume() {
    ++suspends;
    const auto pressed = HoldFinger();
    sim().ClearEvents();
    if (!SendToMain(kWmPowerBroadcast, kPbtApmSuspend, 0)) return;
    if (pressed && !watch->WaitLine(IsLeftUp, 3s, *pressed)) Fail("the held button was not let go at the suspend");
    if (!sim().WaitFor([](const sim::Event& e) { return e.kind == Kind::kClose; }, 3s))
      Fail("the adapter stayed open into the suspend");
    sim().Detach();
    std::this_thread::sleep_for(Ms(200 + Pick(800)));  // asleep
    SendToMain(kWmPowerBroadcast, kPbtApmResumeAutomatic, 0);
    if (Pick(2)) SendToMain(kWmPowerBroadcast, kPbtApmResumeSuspend, 0);  // someone is at the wheel
    std::this_thread::sleep_for(Ms(Pick(1500)));
    sim().AttachOther(true);
    std::this_thread::sleep_for(Ms(300 + Pick(1200)));
    sim().AttachOther(false);
    sim().ClearEvents();
    sim().Attach();
    // Back within a few seconds of its return: the slowest retry is 1 s apart.
    if (ReopenedWithin("the wake", 5s)) Answers("the wake", 3s);
    sim().SendFrame({0xA0, 0x00, 0x00});  // the finger comes up in any case
  }

  // The end of the session asked for and then called off (another program
  // refused it): the program must agree, and go on serving the adapter.
  void CancelledSessionEnd() {
    ++session_ends;
    const auto agreed = SendToMain(kWmQueryEndSession, 0, Pick(2) ? kEndSessionLogoff : 0);
    if (agreed && *agreed == 0) Fail("the program refused the end of the session");
    SendToMain(kWmEndSession, 0, 0);
    // Closed for the end that did not come or not, it is open and answering soon.
    const auto deadline = Clock::now() + 5s;
    while (!sim().device_open() && Clock::now() < deadline)
      sim().WaitFor([](const sim::Event& e) { return e.kind == Kind::kOpen; }, 200ms);
    Answers("a cancelled end of the session", 5s);
  }

  // The session really ends: the program agrees, lets go of what it holds,
  // closes the adapter and stores nothing. The soak's last act.
  void SessionEnd() {
    ++session_ends;
    const RegKey before = session.RegQuery(kSettingsKey);
    const auto pressed = HoldFinger();
    sim().ClearEvents();
    const auto agreed = SendToMain(kWmQueryEndSession, 0, kEndSessionLogoff);
    if (agreed && *agreed == 0) Fail("the program refused the end of the session");
    SendToMain(kWmEndSession, 1, kEndSessionLogoff);
    if (pressed && !watch->WaitLine(IsLeftUp, 3s, *pressed)) Fail("the held button was not let go at the session's end");
    if (!sim().WaitFor([](const sim::Event& e) { return e.kind == Kind::kClose; }, 3s))
      Fail("the adapter stayed open at the session's end");
    const RegKey after = session.RegQuery(kSettingsKey);
    bool same = before.exists == after.exists && before.values.size() == after.values.size();
    for (const auto& [name, value] : before.values) {
      const auto it = after.values.find(name);
      same = same && it != after.values.end() && it->second.type == value.type && it->second.data == value.data;
    }
    if (!same) Fail("the settings changed at the session's end");
  }

  bool ReopenedWithin(const char* after, Ms within) {
    const std::string seen = ExpectOpenAndConfigure(sim(), within);
    if (seen.empty()) return true;
    Fail(std::string("no reopen within ") + std::to_string(within.count()) + " ms after " + after + ": " + seen);
    return false;
  }

  void Replug() {
    ++unplugs;
    sim().Detach();
    if (!sim().WaitFor([](const sim::Event& e) { return e.kind == Kind::kClose; }, 10s)) {
      // A random byte stream may have ended with a bad checksum and a reopen
      // already; the unplug then fails that open or the next read.
    }
    std::this_thread::sleep_for(Ms(Pick(300)));
    sim().Attach();
    Reopened("an unplug and replug");
  }

  void TrayClicks() {
    ++tray;
    auto r = session.Probe({"tray", "Настройка"});
    if (r.status != 0) return Fail("tray menu \"Настройка\": " + r.Text());
    r = session.Probe({"click", "Закрыть"});
    if (r.status != 0) Fail("button \"Закрыть\": " + r.Text());
  }

  // Resident size of the Wine process as Linux sees it, in bytes; 0 if unknown.
  unsigned long long Rss() {
    std::ifstream in("/proc/" + std::to_string(program->pid()) + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
  }

  void SampleResources() {
    ProbeResult r;
    for (int attempt = 0; attempt < 3; ++attempt) {
      r = session.Probe({"process-stats", "zarvex.exe"});
      for (const auto& line : r.lines) {
        const auto f = Fields(line);
        if (f.size() < 9 || f[0] != "stats") continue;
        const double at = std::chrono::duration<double>(Clock::now() - start).count();
        samples.push_back({at, std::stoull(f[2]), std::stoul(f[3]), std::stoul(f[4]), std::stoul(f[5]),
                           std::stol(f[6]), std::stol(f[7]), std::stol(f[8]), Rss()});
        return;
      }
    }
    Fail("process-stats gave nothing: " + r.Text());
  }

  // Median answer time of `n` version reports that each change the mode, from
  // the report's last byte in the driver's queue to the mode request written.
  double Latency(int n, std::vector<double>& out) {
    for (int i = 0; i < n; ++i) {
      Settle();
      const int m = selected % 5 + 1;
      sim().SendFrame({0xAF, 1, 5, kModes[m - 1]});
      const auto e = sim().WaitFor([&](const sim::Event& x) { return ModeOf(x) == m; }, 5s);
      if (!e) {
        Fail("a version report went unanswered");
        continue;
      }
      selected = m;
      out.push_back(static_cast<double>(e->driver_write_us - e->driver_last_rx_us) / 1000.0);
    }
    Settle();  // the last answer is not a segment's
    std::vector<double> sorted = out;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? -1 : sorted[sorted.size() / 2];
  }

  int Run(int seconds) {
    if (!session.error().empty()) return std::fprintf(stderr, "soak: %s\n", session.error().c_str()), 2;
    // Touches land in the middle of the screen, away from Wine's tray window at
    // its top left, where a click would open the tray menu.
    if (!session.RegSet(kSettingsKey, {{{"sz", "XRez", "1"}, {"sz", "YRez", "1"},
                                                              {"sz", "XError", "-250"}, {"sz", "YError", "-150"}}}))
      return std::fprintf(stderr, "soak: could not store the touch mapping\n"), 2;
    sim().Attach();
    program = session.StartProgram();
    if (!program) return std::fprintf(stderr, "soak: %s\n", session.error().c_str()), 2;
    if (const auto seen = ExpectOpenAndConfigure(sim(), 90s); !seen.empty())
      return std::fprintf(stderr, "soak: the adapter was never opened: %s\n", seen.c_str()), 2;
    client = session.StartTestClient();
    if (!client) return std::fprintf(stderr, "soak: the test client did not start\n"), 2;
    client->WriteLine("announce");
    if (!client->WaitLine([](const std::string& l) { return l.rfind("answer", 0) == 0; }, 20s))
      return std::fprintf(stderr, "soak: the client's announcement went unanswered\n"), 2;
    watch = session.WatchInput();
    if (!watch) return std::fprintf(stderr, "soak: watch-input did not start\n"), 2;
    const double first = Latency(5, first_latency);
    // One of everything before the first sample, so that what the first tray
    // open or reopen allocates for good is not taken for growth.
    Segment();
    TrayClicks();
    sim().SendBadChecksum({0xA1, 0x00, 0x00});
    Reopened("the warm-up's bad checksum");
    Replug();
    SuspendResume();
    CancelledSessionEnd();
    Settle();
    SampleResources();
    const auto end = start + std::chrono::seconds(seconds);
    auto next_sample = Clock::now() + 15s;
    while (Clock::now() < end && program->Running()) {
      Segment();
      if (Pick(3) == 0) Fault();
      if (Clock::now() >= next_sample) {
        SampleResources();
        next_sample = Clock::now() + 15s;
      }
    }
    if (!program->Running()) Fail("zarvex.exe has ended");
    const double last = Latency(5, last_latency);
    SampleResources();
    for (const auto& line : session.Probe({"list-windows"}).lines) {
      const auto f = Fields(line);
      if (f.size() >= 7 && f[0] == "window" && f[3] == "1" && f[5] == "#32770") Fail("an error box shows: " + line);
    }
    if (program->Running()) SessionEnd();
    Report(first, last);
    watch->CloseStdin();
    return failures.empty() ? 0 : 1;
  }

  void Report(double first, double last) {
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("soak: %.0f s, %ld segments (%ld bursts), %ld frames, %ld over-long bodies\n", took, segments, bursts,
                frames, oversized);
    std::printf("soak: faults: %ld bad checksums, %ld random byte runs, %ld unplugs, %ld tray opens, %ld client "
                "releases, %ld announcements, %ld client hangs\n",
                bad_checksums, noise, unplugs, tray, releases, announcements, hangs);
    std::printf("soak: %ld suspend and resume cycles, %ld session ends (the last one real, the others called off)\n",
                suspends, session_ends);
    std::printf("soak: client texts sent %ld; version reports forwarded %ld of %ld\n", client_texts, forwards_seen,
                forwards_expected);
    std::printf("soak: version reports to act on %ld, acted on %ld, lost %ld, extra %ld\n", expected, acted, lost,
                extra);
    std::printf("soak: version report answer, median of 5: first %.1f ms, last %.1f ms\n", first, last);
    if (last < 0 || last > std::max(3 * first, first + 20.0)) Fail("the final version report was answered slowly");
    for (const auto& s : samples)
      std::printf("soak: at %4.0f s working set %llu KiB (Linux RSS %llu KiB), handles %lu, GDI objects %lu, "
                  "USER objects %lu; handle table %ld, GDI table %ld, windows %ld\n",
                  s.at_s, s.working_set / 1024, s.rss / 1024, s.handles, s.gdi, s.user, s.table_handles,
                  s.table_gdi, s.windows);
    if (samples.size() >= 2) {
      // The first sample is taken after the start-up and the first reports;
      // flat means no steady growth from there to the end.
      const Sample& a = samples.front();
      const Sample& b = samples.back();
      if (b.working_set > a.working_set + std::max<unsigned long long>(2ull << 20, a.working_set / 10))
        Fail("the working set grew");
      if (b.handles > a.handles + 10) Fail("the handle count grew");
      if (b.gdi > a.gdi + 5) Fail("the GDI object count grew");
      if (b.user > a.user + 5) Fail("the USER object count grew");
      // The counts Wine keeps as well, so that a leak fails the soak there too.
      // A count that could not be read at either end is no evidence.
      auto grew = [&](long first, long last, long slack, const char* what) {
        if (first < 0 || last < 0) return Fail(std::string(what) + " could not be read");
        if (last > first + slack) Fail(std::string(what) + " grew");
      };
      grew(a.table_handles, b.table_handles, 10, "the process's handle table");
      grew(a.table_gdi, b.table_gdi, 5, "the process's GDI handle table");
      grew(a.windows, b.windows, 2, "the process's window count");
    } else {
      Fail("too few resource samples");
    }
    std::printf("soak: %s\n", failures.empty() ? "passed" : "FAILED");
  }
};

}  // namespace
}  // namespace zx::e2e

int main(int argc, char** argv) {
  int seconds = 120;
  unsigned seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--seconds") seconds = std::atoi(argv[i + 1]);
    else if (a == "--seed") seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
  }
  std::printf("soak: %d s, seed %u\n", seconds, seed);
  zx::e2e::Soak soak(seed);
  return soak.Run(seconds);
}
