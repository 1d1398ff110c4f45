// End-to-end harness: runs the real zarvex.exe under Wine against the virtual
// adapter and lets a native test watch and steer it.
//
// A Session owns everything one test needs and removes it again, also when the
// test fails: its own Xvfb display, its own Wine prefix (a copy of a template
// prefix made once per test run), its own wineserver, a run folder holding
// zarvex.exe with the FTD2XX.dll double beside it, and an in-process simulator
// on a free loopback port that the double connects to. Sessions share nothing,
// so tests may run in parallel.
//
// Every wait is bounded and waits for an event (a line, an event of the
// simulator, a process exit); nothing here sleeps and then checks a clock.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/simulator.h"

namespace zx::e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// Asks `done` again until it says true or `bound` has passed: a retry bounded
// by time, so that a slow machine gets the same time rather than the same
// number of tries. Meant for questions that take time themselves (a probe
// run, a registry read); true once `done` said so.
template <typename Done>
bool Within(Ms bound, Done done) {
  const auto end = Clock::now() + bound;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= end) return false;
  }
}

// The Windows build the tests run: zarvex.exe, the driver double and the probe.
struct WinBuild {
  std::filesystem::path exe, driver, probe;
  std::filesystem::path plain_driver;  // the double without the chip's settings and receive signal
  std::filesystem::path partial_driver;  // the double without FT_SetTimeouts
  std::filesystem::path window_tests;  // zx-win32-test.exe: the backend's real-window tests
  std::filesystem::path client;        // zarvex-client.exe: the sample client
};
// Looks under ZX_WIN_BUILD_DIR (the environment variable wins over the
// configured default). Empty `error` on success, else what is missing and how
// to build it.
WinBuild FindWinBuild(std::string* error);

// Where the test runs keep what outlives a session: the template prefix, the
// artifacts of failed tests, the user guide's pictures (ZX_E2E_STATE_DIR).
std::filesystem::path StateDir();

// The prefix every session copies: booted once, with Wine's window-manager
// handshake turned off (Managed=N), so hiding a window does not stall.
std::filesystem::path TemplatePrefix();
// Makes the template if it is missing; `fresh` rebuilds it even if present.
// Safe to call from several processes at once.
bool EnsureTemplatePrefix(bool fresh, std::string* error);

// A process we started, with its stdout collected line by line.
class Child {
 public:
  struct Options {
    std::vector<std::string> argv;
    std::vector<std::string> env;  // the whole environment, "NAME=value"
    std::filesystem::path cwd;
    std::filesystem::path log;     // stderr goes here (empty: /dev/null)
    bool stdin_pipe = false;       // else stdin is /dev/null
    bool own_group = true;
    int pass_fd = -1;              // handed to the child as fd 3
  };
  static std::unique_ptr<Child> Spawn(const Options& options, std::string* error);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  bool Running();
  // Waits for the process to end; its exit status (or 128 + signal), nullopt on timeout.
  std::optional<int> WaitExit(Ms timeout);
  // One line to the process's stdin (a pipe when started with stdin_pipe).
  bool WriteLine(const std::string& line);
  void CloseStdin();
  void Kill();  // SIGKILL to the process (and its group while it runs)

  std::vector<std::string> Lines() const;
  // Index of the first line at or after `from` for which `match` holds.
  std::optional<size_t> WaitLine(const std::function<bool(const std::string&)>& match,
                                 Ms timeout, size_t from = 0);
  // When each line arrived, on this process's steady clock.
  Clock::time_point LineTime(size_t index) const;
  // Waits until stdout has closed (the process and its heirs have let go of it).
  bool WaitEof(Ms timeout);

 private:
  Child() = default;
  void ReadLoop(int fd);

  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  int stdin_fd_ = -1;
  std::thread reader_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
  std::vector<Clock::time_point> times_;
  bool eof_ = false;
  std::atomic<bool> stop_{false};
};

// Fields of a tab-separated probe line.
std::vector<std::string> Fields(const std::string& line);

struct ProbeResult {
  int status = -1;  // exit status; -1 when it had to be killed
  std::vector<std::string> lines;
  std::string Text() const;  // all lines, for failure messages
};

struct RegValue {
  std::string type;  // "REG_SZ", "REG_DWORD", ...
  std::string data;
};
struct RegKey {
  bool exists = false;
  std::map<std::string, RegValue> values;
};

class Session {
 public:
  // The display the session runs on.
  struct Options {
    int width = 1024;   // of each monitor
    int height = 768;
    // Two monitors side by side: an Xephyr with two screens inside the Xvfb,
    // and Wine told to take the monitors from Xinerama (UseXRandR="N").
    bool two_monitors = false;
    // The Windows display language the session's programs see: Russian (the
    // program's Russian interface, as most tests drive it), or, when false,
    // English as a default prefix under C.UTF-8 has it. Either way the
    // decimal separator stays the point until UseRussianLocale.
    bool russian_display = true;

    // The car PC's usual screen: one 7-inch 800x480 panel.
    static Options CarScreen() {
      Options o;
      o.width = 800;
      o.height = 480;
      return o;
    }
  };
  Session() : Session(Options{}) {}
  explicit Session(const Options& options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Empty when the session is ready; else why it is not.
  const std::string& error() const { return error_; }
  sim::Simulator& sim() { return *sim_; }
  const std::filesystem::path& run_dir() const { return run_dir_; }
  const std::filesystem::path& work_dir() const { return work_; }
  pid_t wineserver_pid() const { return wineserver_ ? wineserver_->pid() : -1; }

  // zarvex.exe from the run folder, as a user would start it. Without the
  // driver: from a second folder that holds the program alone, so that copy
  // runs as on a machine without the adapter's driver.
  std::unique_ptr<Child> StartProgram(bool with_driver = true);
  // zarvex.exe copied alone into `folder` (made if needed; the caller may put
  // files beside it), started with the current directory `cwd` and `env` added
  // to the session's environment.
  std::unique_ptr<Child> StartProgramIn(const std::filesystem::path& folder, const std::filesystem::path& cwd,
                                        const std::vector<std::string>& env = {});
  // The support log's lines as the program has written them so far (the
  // current file of %LOCALAPPDATA%\Zarvex Interface in the session's prefix).
  std::vector<std::string> SupportLog() const;
  // Waits for a support log line that contains `text`; the line, or nullopt.
  std::optional<std::string> WaitSupportLog(const std::string& text, Ms timeout) const;
  // Programs started from now on run in the Russian regional settings (decimal
  // comma): a ru_RU.UTF-8 locale compiled into the session's own folder, since
  // Wine takes the user's locale from the C library's. False if it cannot be made.
  bool UseRussianLocale();
  // Runs the probe to its end (killed after `timeout`).
  ProbeResult Probe(const std::vector<std::string>& args, Ms timeout = 40s);
  // Runs any Windows program of the build to its end under this session's Wine.
  ProbeResult RunToEnd(const std::filesystem::path& exe, const std::vector<std::string>& args,
                       Ms timeout);
  const WinBuild& build() const { return build_; }
  // Starts any Windows program under this session's Wine and leaves it running.
  std::unique_ptr<Child> Start(const std::filesystem::path& exe, const std::vector<std::string>& args) {
    return StartWine(exe, args);
  }
  // The session's Wine prefix; C: is its drive_c.
  const std::filesystem::path& prefix() const { return prefix_; }
  // Starts the probe and leaves it running (watch-input): its stdin is a pipe.
  std::unique_ptr<Child> StartProbe(const std::vector<std::string>& args);
  // Starts the sample client; its stdin is a pipe.
  std::unique_ptr<Child> StartSampleClient(const std::vector<std::string>& args = {});
  // Starts the probe's `client` and waits for its "ready" line.
  std::unique_ptr<Child> StartTestClient();
  // Starts `watch-input` and waits for its "ready" line.
  std::unique_ptr<Child> WatchInput();

  RegKey RegQuery(const std::string& key);
  // Triples of type ("sz", "dword", "expand"), name and data.
  bool RegSet(const std::string& key, const std::vector<std::array<std::string, 3>>& values,
              std::string* output = nullptr);

  // Writes a screenshot of the display into the artifacts folder (for failures).
  void Screenshot(const std::string& name);

  // Environment every Wine process of this session gets.
  std::vector<std::string> WineEnv() const;

 private:
  bool StartDisplay();
  // The ru_RU.UTF-8 locale for the session's Wine, with `decimal` as the
  // user's decimal separator. Wine takes both the display language and the
  // regional settings from the C library's locale (LC_MESSAGES), so the
  // separator is set apart, as a user's own setting, in the registry.
  bool UseRussian(const std::string& decimal);
  bool TakeMonitorsFromXinerama();
  bool StartWineServer();
  void Teardown();
  std::unique_ptr<Child> StartWine(const std::filesystem::path& exe, const std::vector<std::string>& args);

  std::string error_;
  WinBuild build_;
  std::filesystem::path work_, prefix_, run_dir_;
  std::string display_;
  Options options_;
  std::unique_ptr<Child> xvfb_;
  std::unique_ptr<Child> xephyr_;
  std::unique_ptr<Child> wineserver_;
  std::unique_ptr<sim::Simulator> sim_;
  int probe_count_ = 0;
  std::vector<std::string> locale_env_;  // LOCPATH, LANG, LC_ALL when set
};

// --- simulator helpers ---

using Bytes = std::vector<std::uint8_t>;
std::string Hex(const Bytes& bytes);
bool IsWrite(const sim::Event& e, const Bytes& bytes);
bool IsConfig(const sim::Event& e, const std::string& text);
// The status request as it is written: 0F 0F F5 01 0A 04 00.
const Bytes& StatusWrite();

// Sessions run the plain driver double (as an older driver: no chip settings,
// no receive signal) when ZX_E2E_DRIVER is "plain".
bool PlainDriver();

// The configuration calls an open must be followed by, in order: the five of
// the line, then those of the chip and the receive signal that the session's
// double offers.
const std::vector<std::string>& ConfigSequence();
// Waits for an open of "Zarvex adapter" and the configuration calls after it,
// in order and with nothing else between; empty text on success, else
// what was seen.
std::string ExpectOpenAndConfigure(sim::Simulator& sim, Ms timeout);

}  // namespace zx::e2e
