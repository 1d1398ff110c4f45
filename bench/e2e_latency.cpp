// Latency and idle cost of the real zarvex.exe under Wine with the virtual
// adapter (not a unit test: it prints figures and judges nothing).
//   (a) frame to reaction: from the last byte of a version report entering the
//       driver double's queue to the program's write of the mode request it
//       causes, both stamped by the double on one clock; the reports alternate
//       the mode so that every one of them is answered;
//   (b) CPU use over 30 s with the adapter open and silent, of the zarvex.exe
//       process and, separately, of the session's wineserver (the kernel counts
//       CPU time in 10 ms ticks, so 30 s resolve 0.03 % of a core); measured
//       first, before the adapter is attached, with no adapter at all;
//   (b') the opens tried per second over 10 s while only another D2XX device
//       is attached, which refuses them all (the simulator sees each);
//   (c) button to keystroke: from the last byte of a MAP report entering the
//       driver's queue to the first injected key event that a low-level hook
//       in another process sees, less the binding's 300 ms pause. The double
//       and the probe both stamp with the performance counter of the same
//       Wine session;
//   (d) touch to button: from the last byte of a touch report entering the
//       driver's queue to the injected left-button-down that the hook sees,
//       over at least 100 touches sent at random moments, each released
//       before the next;
//   (e) button to client: from the last byte of a MAP report entering the
//       driver's queue to the arrival of its text "04A18402" at a client
//       program (the probe's test client), same clock.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "tests/e2e/harness.h"

namespace {

using namespace zx::e2e;
using Kind = zx::sim::Event::Kind;

struct Stats {
  double median = 0, p99 = 0, max = 0;
  size_t n = 0;
};

Stats Summarise(std::vector<double> v) {
  Stats s;
  s.n = v.size();
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.median = v[v.size() / 2];
  s.p99 = v[std::min(v.size() - 1, static_cast<size_t>(v.size() * 0.99))];
  s.max = v.back();
  return s;
}

// utime + stime of a process (all its threads), in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');  // the name may hold blanks
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

const char* DriverKind() { return PlainDriver() ? "plain" : "full"; }

std::optional<zx::sim::Event> NextRequest(zx::sim::Simulator& sim, Ms timeout) {
  return sim.WaitFor(
      [](const zx::sim::Event& e) { return e.kind == Kind::kWrite && e.bytes != StatusWrite(); },
      timeout);
}


// Touch reports at random moments, each lifted before the next: from the
// report's last byte in the driver's queue to the injected left-button-down
// that the hook sees, in the order sent (the first is the program's first).
std::vector<double> TouchSeries(Session& s, Child& watch, int touches, const std::function<void()>& spread) {
  std::vector<double> touch_ms;
  for (int i = 0; i < touches; ++i) {
    const size_t from = watch.Lines().size();
    spread();
    const auto x = static_cast<std::uint8_t>(40 + (i * 37) % 170);
    s.sim().SendFrame({0xA0, x, 128});
    auto down = watch.WaitLine([](const std::string& l) { return l.rfind("mouse\tldown", 0) == 0; }, 5s, from);
    auto beep = NextRequest(s.sim(), 5s);  // written after the press; carries the report's stamp
    s.sim().SendFrame({0xA0, 0x00, 0x00});
    if (down) watch.WaitLine([](const std::string& l) { return l.rfind("mouse\tlup", 0) == 0; }, 5s, *down);
    if (!down || !beep || !beep->driver_last_rx_us) continue;
    const auto f = Fields(watch.Lines()[*down]);
    touch_ms.push_back(std::stod(f[6]) - static_cast<double>(beep->driver_last_rx_us) / 1000.0);
  }
  return touch_ms;
}

// The figures of a touch series, and one line that bench/run.sh collects
// into its closing table.
Stats PrintTouches(const char* who, const std::vector<double>& touch_ms) {
  const Stats t = Summarise(touch_ms);
  const double first = touch_ms.empty() ? 0 : touch_ms.front();
  std::vector<double> rest(touch_ms.begin() + (touch_ms.empty() ? 0 : 1), touch_ms.end());
  const Stats r = Summarise(rest);
  std::printf("touch to button (touch report -> injected left-button-down), %s, %zu touches:\n"
              "  median %.2f ms, p99 %.2f ms, max %.2f ms; first touch %.2f ms (the others' max %.2f ms)\n",
              who, t.n, t.median, t.p99, t.max, first, r.max);
  std::printf("table\ttouch\t%s\t%s\t%.2f\t%.2f\t%.2f\n", DriverKind(), who, t.median, t.p99, first);
  return t;
}


// A calibration that keeps the touches away from the tray's corner, where a
// click would open the program's menu; and the binding that (c) presses.
bool SeedSettings(Session& s) {
  std::string out;
  if (s.RegSet("Software\\Velmora\\Zarvex Adapter",
               {{{"sz", "MAP_Enable", "1"}, {"sz", "mapKey", "65"}, {"sz", "mapStat", "0"},
                 {"sz", "XRez", "3.33333333333333"}, {"sz", "YRez", "1.9"}, {"sz", "XError", "17"},
                 {"sz", "YError", "-12"}}},
               &out))
    return true;
  std::fprintf(stderr, "zx_latency_bench: cannot seed the settings: %s\n", out.c_str());
  return false;
}

// zx_latency_bench touch-baseline [TOUCHES]: the touch series of (d) against
// the program and against the bare polling program (zx-touch-baseline.exe,
// the same driver double beside it) in one session, in alternating rounds so
// that both meet the same load of a shared machine, and their ratio. Meant
// for the plain double, whose 5 ms poll the baseline copies. Each round
// starts its program afresh; the first touch is the first of the program's
// first round.
int TouchAgainstBaseline(int touches) {
  constexpr int kRounds = 4;
  constexpr auto kIdleSpan = 5s;
  // CPU seconds and wall seconds of the idle windows, summed over the rounds.
  struct Idle {
    double cpu = 0, wall = 0;
    Idle& operator+=(const Idle& o) {
      cpu += o.cpu;
      wall += o.wall;
      return *this;
    }
    double percent() const { return wall > 0 ? 100.0 * cpu / wall : 0.0; }
  } ours_idle, bare_idle;
  Session s;
  if (!s.error().empty()) return std::fprintf(stderr, "zx_latency_bench: %s\n", s.error().c_str()), 1;
  if (!SeedSettings(s)) return 1;
  const char* dir = std::getenv("ZX_WIN_BUILD_DIR");
  const std::filesystem::path baseline_exe = std::filesystem::path(dir ? dir : ".") / "zx-touch-baseline.exe";
  std::error_code ec;
  std::filesystem::copy_file(baseline_exe, s.run_dir() / "zx-touch-baseline.exe", ec);
  if (ec) return std::fprintf(stderr, "zx_latency_bench: no %s\n", baseline_exe.c_str()), 1;
  std::mt19937 random(1);
  std::uniform_int_distribution<int> pause_us(0, 10000);
  auto spread = [&] { std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random))); };
  auto watch = s.WatchInput();
  if (!watch) return std::fprintf(stderr, "zx_latency_bench: watch-input did not start\n"), 1;
  s.sim().Attach();

  // One round of one program: started, its open awaited, touched, closed.
  auto round = [&](bool ours, std::vector<double>& into) {
    s.sim().ClearEvents();
    auto child = ours ? s.StartProgram() : s.Start(s.run_dir() / "zx-touch-baseline.exe", {});
    if (!child) return std::fprintf(stderr, "zx_latency_bench: %s\n", s.error().c_str()), false;
    if (ours) {
      if (const auto seen = ExpectOpenAndConfigure(s.sim(), 90s); !seen.empty())
        return std::fprintf(stderr, "zx_latency_bench: %s\n", seen.c_str()), false;
    } else if (!s.sim().WaitFor([](const zx::sim::Event& e) { return e.kind == Kind::kOpen; }, 60s)) {
      return std::fprintf(stderr, "zx_latency_bench: the baseline did not open the adapter\n"), false;
    }
    std::this_thread::sleep_for(3s);  // past the start-up's own work
    // Idle, the adapter open and silent: both make the same looks at the
    // driver's queue, every 5 ms.
    const double c0 = CpuSeconds(child->pid());
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(kIdleSpan);  // the measured window itself
    (ours ? ours_idle : bare_idle) += {CpuSeconds(child->pid()) - c0, std::chrono::duration<double>(Clock::now() - t0).count()};
    const auto got = TouchSeries(s, *watch, std::max(1, touches / kRounds), spread);
    into.insert(into.end(), got.begin(), got.end());
    s.Probe({"close-window", ours ? "TForm1" : "ZxTouchBaseline", "-"});
    if (!child->WaitExit(20s)) child->Kill();
    s.sim().WaitFor([](const zx::sim::Event& e) { return e.kind == Kind::kDisconnected; }, 10s);
    return true;
  };
  std::vector<double> ours_ms, bare_ms;
  for (int i = 0; i < kRounds; ++i)
    if (!round(true, ours_ms) || !round(false, bare_ms)) return 1;
  const Stats ours = PrintTouches("zarvex.exe", ours_ms);
  const Stats bare = PrintTouches("baseline", bare_ms);
  std::printf("touch to button, zarvex.exe against the baseline over %d alternating rounds: median %.2f times\n",
              kRounds, bare.median > 0 ? ours.median / bare.median : 0.0);
  std::printf("idle CPU, adapter open and silent, %.0f s in each of %d alternating rounds (%% of one core):\n"
              "  zarvex.exe %.2f %%, baseline %.2f %%: %.2f times\n",
              std::chrono::duration<double>(kIdleSpan).count(), kRounds, ours_idle.percent(), bare_idle.percent(),
              bare_idle.percent() > 0 ? ours_idle.percent() / bare_idle.percent() : 0.0);
  watch->CloseStdin();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "touch-baseline")
    return TouchAgainstBaseline(argc > 2 ? std::max(100, std::atoi(argv[2])) : 120);
  const int reports = argc > 1 ? std::atoi(argv[1]) : 201;
  Session s;
  if (!s.error().empty()) {
    std::fprintf(stderr, "zx_latency_bench: %s\n", s.error().c_str());
    return 1;
  }
  if (!SeedSettings(s)) return 1;
  auto program = s.StartProgram();
  if (!program || !s.sim().WaitFor([](const zx::sim::Event& e) { return e.kind == Kind::kConnected; }, 90s)) {
    std::fprintf(stderr, "zx_latency_bench: the program did not load the driver\n");
    return 1;
  }
  // Past the start-up's own work.
  std::this_thread::sleep_for(5s);

  // (b) with no adapter, and (b') with another device that refuses the opens
  const pid_t server = s.wineserver_pid();
  auto idle = [&](std::chrono::seconds span, const char* what) {
    const double p0 = CpuSeconds(program->pid()), w0 = CpuSeconds(server);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(span);  // the measured window itself
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double p1 = CpuSeconds(program->pid()), w1 = CpuSeconds(server);
    std::printf("idle CPU over %.1f s, %s (%% of one core):\n"
                "  zarvex.exe %.2f %%, wineserver %.2f %%\n",
                wall, what, 100.0 * (p1 - p0) / wall, 100.0 * (w1 - w0) / wall);
    return wall;
  };
  idle(30s, "no adapter attached");
  auto refused = [&] {
    std::size_t n = 0;
    for (const auto& e : s.sim().Events()) n += e.kind == Kind::kOpenFailed;
    return n;
  };
  s.sim().AttachOther(true);
  const std::size_t refused0 = refused();
  const double other_wall = idle(10s, "another D2XX device attached, every open refused");
  std::printf("  opens tried: %.1f per second\n", static_cast<double>(refused() - refused0) / other_wall);
  s.sim().AttachOther(false);

  s.sim().Attach();
  const std::string configured = ExpectOpenAndConfigure(s.sim(), 90s);
  if (!configured.empty()) {
    std::fprintf(stderr, "zx_latency_bench: %s\n", configured.c_str());
    return 1;
  }

  // Reports sent right after the previous answer would always land at the start
  // of the link's 5 ms idle sleep; a random pause spreads them over it, as real
  // head-unit traffic is.
  std::mt19937 random(1);
  std::uniform_int_distribution<int> pause_us(0, 10000);
  auto spread = [&] { std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random))); };

  // (a) version report -> mode request
  std::vector<double> latency_us;
  int lost = 0;
  for (int i = 0; i < reports; ++i) {
    const std::uint8_t mode = i % 2 == 0 ? 'C' : 'b';
    spread();
    s.sim().SendFrame({0xAF, 0x01, 0x05, mode});
    auto e = NextRequest(s.sim(), 3s);
    if (!e || e->payload.size() < 2 || e->payload[0] != 0xFA) {
      ++lost;  // no mode request within 3 s
      continue;
    }
    if (e->driver_last_rx_us && e->driver_write_us >= e->driver_last_rx_us)
      latency_us.push_back(static_cast<double>(e->driver_write_us - e->driver_last_rx_us));
  }
  const Stats a = Summarise(latency_us);
  std::printf("frame to reaction (version report -> mode request), %zu reports, %d unanswered:\n"
              "  median %.0f us, p99 %.0f us, max %.0f us\n",
              a.n, lost, a.median, a.p99, a.max);

  // (b) idle CPU with the adapter open and silent
  idle(30s, "adapter open and silent");

  // (c) MAP report -> first injected key event, less the 300 ms pause
  auto watch = s.WatchInput();
  if (!watch) {
    std::fprintf(stderr, "zx_latency_bench: watch-input did not start\n");
    return 1;
  }
  std::vector<double> key_ms;
  // As many as the touches below, so that the two figures compare.
  for (int i = 0; i < 100; ++i) {
    const size_t from = watch->Lines().size();
    spread();
    s.sim().SendFrame({0xA1, 0x84, 0x02});
    auto down = watch->WaitLine([](const std::string& l) { return l.rfind("key\tdown", 0) == 0; },
                                5s, from);
    auto beep = NextRequest(s.sim(), 5s);  // carries the report's driver stamp
    if (!down || !beep || !beep->driver_last_rx_us) continue;
    const auto f = Fields(watch->Lines()[*down]);
    const double key_at_ms = std::stod(f[6]);
    key_ms.push_back(key_at_ms - static_cast<double>(beep->driver_last_rx_us) / 1000.0 - 300.0);
    watch->WaitLine([](const std::string& l) { return l.rfind("key\tup", 0) == 0; }, 5s, *down);
  }
  const Stats c = Summarise(key_ms);
  std::printf("button to keystroke (MAP report -> first key event, less 300 ms), %zu presses:\n"
              "  median %.2f ms, p99 %.2f ms, max %.2f ms\n",
              c.n, c.median, c.p99, c.max);

  // (d) touch report -> injected left-button-down
  const int touches = argc > 2 ? std::max(100, std::atoi(argv[2])) : 120;
  PrintTouches("zarvex.exe", TouchSeries(s, *watch, touches, spread));
  watch->CloseStdin();

  // (e) MAP report -> its text at a registered client
  auto client = s.StartTestClient();
  if (!client) {
    std::fprintf(stderr, "zx_latency_bench: the test client did not start\n");
    return 1;
  }
  client->WriteLine("announce");
  if (!client->WaitLine([](const std::string& l) { return l.rfind("answer", 0) == 0; }, 20s)) {
    std::fprintf(stderr, "zx_latency_bench: no answer to the client's announcement\n");
    return 1;
  }
  std::vector<double> client_ms;
  for (int i = 0; i < 50; ++i) {
    const size_t from = client->Lines().size();
    spread();
    s.sim().SendFrame({0xA1, 0x84, 0x02});
    auto text = client->WaitLine([](const std::string& l) { return l.rfind("text\t04A18402", 0) == 0; }, 5s,
                                 from);
    auto beep = NextRequest(s.sim(), 5s);  // carries the report's driver stamp
    if (!text || !beep || !beep->driver_last_rx_us) continue;
    const auto f = Fields(client->Lines()[*text]);
    client_ms.push_back(std::stod(f[5]) - static_cast<double>(beep->driver_last_rx_us) / 1000.0);
  }
  const Stats d = Summarise(client_ms);
  std::printf("button to client (MAP report -> its text received by the client), %zu reports:\n"
              "  median %.2f ms, p99 %.2f ms, max %.2f ms\n",
              d.n, d.median, d.p99, d.max);
  client->CloseStdin();
  return 0;
}
