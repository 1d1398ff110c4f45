// Session set-up and teardown: display, prefix, wineserver, run folder, probe.
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

extern char** environ;

#ifndef ZX_WIN_BUILD_DIR
#define ZX_WIN_BUILD_DIR "build/win"
#endif
#ifndef ZX_E2E_STATE_DIR
#define ZX_E2E_STATE_DIR "."
#endif

namespace zx::e2e {
namespace fs = std::filesystem;

namespace {

std::string Env(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

// First file called `name` under `dir`, skipping CMake's own folders.
fs::path FindUnder(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  if (fs::exists(dir / name, ec)) return dir / name;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_directory(ec) && it->path().filename() == "CMakeFiles") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->path().filename() == name && it->is_regular_file(ec)) return it->path();
  }
  return {};
}

// The environment of this process with `overrides` ("NAME=value") put in.
std::vector<std::string> MergeEnv(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& o : overrides) replaced |= o.substr(0, o.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

std::vector<std::string> BaseWineEnv(const fs::path& prefix, const std::string& display) {
  return MergeEnv({"WINEPREFIX=" + prefix.string(), "DISPLAY=" + display, "WINEDEBUG=-all",
                   "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                   "WINEARCH=win64"});
}

// Runs a command to its end; its exit status, or -1 when it had to be killed.
int Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
        Ms timeout, const fs::path& log = {}, std::vector<std::string>* lines = nullptr) {
  std::string error;
  auto child = Child::Spawn({argv, env, {}, log, false, true, -1}, &error);
  if (!child) return -1;
  auto status = child->WaitExit(timeout);
  if (lines) *lines = child->Lines();
  return status ? *status : -1;
}

// An Xvfb of our own on a display it picks itself (-displayfd), so parallel
// tests never race for a display number.
// `argv` is the server's command line after its name and -displayfd; `env`
// its environment.
std::unique_ptr<Child> StartXServer(const std::string& server, const std::vector<std::string>& args,
                                    const std::vector<std::string>& env, std::string* display,
                                    const fs::path& log, std::string* error) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return *error = "pipe failed", nullptr;
  std::vector<std::string> argv = {server, "-displayfd", "3"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto x = Child::Spawn({argv, env, {}, log, false, true, p[1]}, error);
  close(p[1]);
  if (!x) {
    close(p[0]);
    return nullptr;
  }
  std::string number;
  const auto deadline = Clock::now() + 20s;
  while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
    pollfd pf{p[0], POLLIN, 0};
    if (poll(&pf, 1, 200) <= 0) continue;
    char buf[32];
    const ssize_t n = read(p[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(p[0]);
  if (number.find('\n') == std::string::npos) {
    *error = server + " did not report its display (see " + log.string() + ")";
    return nullptr;
  }
  *display = ":" + number.substr(0, number.find('\n'));
  return x;
}

std::unique_ptr<Child> StartXvfb(std::string* display, const fs::path& log, std::string* error,
                                 const std::string& size = "1024x768") {
  return StartXServer("Xvfb", {"-screen", "0", size + "x24", "-nolisten", "tcp", "-noreset"}, MergeEnv({}),
                      display, log, error);
}

// A prefix is some 700 MB, nearly all of it system DLLs that no test
// changes: the copy hard-links those and really copies only what Wine writes
// in place. The registry files are saved by rename, but are copied anyway so
// that no test can reach back into the template. The template's note of its
// server folder stays behind: the copy gets a server of its own.
bool CopyPrefix(const fs::path& from, const fs::path& to, std::string* error) {
  std::error_code ec;
  fs::copy(from, to,
           fs::copy_options::recursive | fs::copy_options::create_hard_links |
               fs::copy_options::copy_symlinks,
           ec);
  if (ec) return *error = "cannot copy the template prefix: " + ec.message(), false;
  fs::remove(to / "wineserver", ec);
  for (const char* name : {"system.reg", "user.reg", "userdef.reg", ".update-timestamp"}) {
    if (!fs::exists(from / name)) continue;
    fs::remove(to / name, ec);
    fs::copy_file(from / name, to / name, ec);
    if (ec) return *error = std::string("cannot copy ") + name + ": " + ec.message(), false;
  }
  return true;
}

// Where a wineserver for `prefix` puts its socket: under /tmp/.wine-UID, or,
// with Debian's Wine, under the random folder the prefix's "wineserver" file names.
std::vector<fs::path> ServerSockets(const fs::path& prefix) {
  struct stat st{};
  if (stat(prefix.c_str(), &st) != 0) return {};
  char leaf[96];
  std::snprintf(leaf, sizeof leaf, "server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::vector<fs::path> out = {fs::path("/tmp/.wine-" + std::to_string(getuid())) / leaf / "socket"};
  std::ifstream note(prefix / "wineserver");
  std::string dir;
  if (note >> dir) out.push_back(fs::path("/tmp") / dir / leaf / "socket");
  return out;
}

}  // namespace

fs::path StateDir() { return Env("ZX_E2E_STATE_DIR", ZX_E2E_STATE_DIR); }

WinBuild FindWinBuild(std::string* error) {
  const fs::path dir = Env("ZX_WIN_BUILD_DIR", ZX_WIN_BUILD_DIR);
  WinBuild b;
  std::string missing;
  b.exe = FindUnder(dir, "zarvex.exe");
  b.driver = FindUnder(dir, "FTD2XX.dll");
  b.plain_driver = FindUnder(dir, "FTD2XX-plain.dll");
  b.probe = FindUnder(dir, "zx-probe.exe");
  if (b.exe.empty()) missing += " zarvex.exe";
  if (b.driver.empty()) missing += " FTD2XX.dll";
  if (b.plain_driver.empty()) missing += " FTD2XX-plain.dll";
  b.partial_driver = FindUnder(dir, "zx-partial-ftd2xx.dll");
  if (b.partial_driver.empty()) missing += " zx-partial-ftd2xx.dll";
  b.window_tests = FindUnder(dir, "zx-win32-test.exe");
  if (b.window_tests.empty()) missing += " zx-win32-test.exe";
  b.client = FindUnder(dir, "zarvex-client.exe");
  if (b.client.empty()) missing += " zarvex-client.exe";
  if (b.probe.empty()) missing += " zx-probe.exe";
  else if (!fs::exists(b.probe.parent_path() / "zx-probe-hook.dll")) missing += " zx-probe-hook.dll";
  if (!missing.empty() && error)
    *error = "the Windows build in " + dir.string() + " lacks" + missing +
             "; build it first (make win), or point ZX_WIN_BUILD_DIR at it";
  else if (error)
    error->clear();
  return b;
}

fs::path TemplatePrefix() { return StateDir() / "wine-template"; }

bool EnsureTemplatePrefix(bool fresh, std::string* error) {
  const fs::path tmpl = TemplatePrefix();
  const fs::path ready = StateDir() / "wine-template.ready";
  std::error_code ec;
  fs::create_directories(StateDir(), ec);
  const std::string lock_path = (StateDir() / "wine-template.lock").string();
  const int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0) return *error = "cannot open " + lock_path, false;
  flock(lock, LOCK_EX);  // one maker at a time; the others wait and reuse
  bool ok = true;
  if (fresh || !fs::exists(ready)) {
    fs::remove(ready, ec);
    fs::remove_all(tmpl, ec);
    const fs::path log = StateDir() / "wine-template.log";
    std::string display;
    auto x = StartXvfb(&display, log, error);
    if (!x) {
      ok = false;
    } else {
      const auto env = BaseWineEnv(tmpl, display);
      if (Run({"wineboot", "-i"}, env, 240s, log) != 0) {
        *error = "wineboot -i failed (see " + log.string() + ")";
        ok = false;
      } else if (Run({"wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed",
                      "/t", "REG_SZ", "/d", "N", "/f"},
                     env, 60s, log) != 0) {
        *error = "could not set Managed=N in the template prefix";
        ok = false;
      }
      // The registry reaches its files only when the server ends: wait for it.
      Run({"wineserver", "-w"}, env, 60s, log);
      Run({"wineserver", "-k"}, env, 10s, log);
      x->Kill();
    }
    if (ok) std::ofstream(ready) << "ok\n";
  }
  flock(lock, LOCK_UN);
  close(lock);
  return ok;
}

Session::Session(const Options& options) : options_(options) {
  build_ = FindWinBuild(&error_);
  if (!error_.empty()) return;
  if (!EnsureTemplatePrefix(false, &error_)) return;
  char tmpl[] = "/tmp/zx-e2e-XXXXXX";
  if (!mkdtemp(tmpl)) {
    error_ = "mkdtemp failed";
    return;
  }
  work_ = tmpl;
  prefix_ = work_ / "pfx";
  run_dir_ = work_ / "run";
  std::error_code ec;
  fs::create_directories(run_dir_, ec);
  // Only the run folder gets the double; the release build stays as built.
  fs::copy_file(build_.exe, run_dir_ / "zarvex.exe", ec);
  if (!ec) fs::copy_file(PlainDriver() ? build_.plain_driver : build_.driver, run_dir_ / "FTD2XX.dll", ec);
  if (ec) {
    error_ = "cannot fill the run folder: " + ec.message();
    return;
  }
  if (!CopyPrefix(TemplatePrefix(), prefix_, &error_)) return;
  if (options_.two_monitors && !TakeMonitorsFromXinerama()) return;
  if (!StartDisplay() || !StartWineServer()) return;
  if (options_.russian_display && !UseRussian(".")) return;
  sim_ = std::make_unique<sim::Simulator>(0);  // 0: a free port
  if (!sim_->Start(&error_)) {
    error_ = "simulator: " + error_;
    return;
  }
}

bool Session::StartDisplay() {
  const std::string size = std::to_string(options_.width) + "x" + std::to_string(options_.height);
  if (!options_.two_monitors) {
    xvfb_ = StartXvfb(&display_, work_ / "xvfb.log", &error_, size);
    return xvfb_ != nullptr;
  }
  // Xephyr draws its two screens as two windows on the Xvfb, which must hold both.
  std::string host;
  const std::string host_size = std::to_string(options_.width * 2 + 16) + "x" + std::to_string(options_.height + 16);
  xvfb_ = StartXvfb(&host, work_ / "xvfb.log", &error_, host_size);
  if (!xvfb_) return false;
  xephyr_ = StartXServer("Xephyr", {"-screen", size, "-screen", size, "+xinerama", "-nolisten", "tcp", "-noreset"},
                         MergeEnv({"DISPLAY=" + host}), &display_, work_ / "xephyr.log", &error_);
  return xephyr_ != nullptr;
}

// Wine reads the value when its display driver starts, so it goes into the
// prefix's user registry file before the session's server loads it.
bool Session::TakeMonitorsFromXinerama() {
  std::ofstream reg(prefix_ / "user.reg", std::ios::app);
  reg << "\n[Software\\\\Wine\\\\X11 Driver] 1700000000\n\"Managed\"=\"N\"\n\"UseXRandR\"=\"N\"\n";
  if (!reg) return error_ = "cannot write UseXRandR into the prefix", false;
  return true;
}

// One persistent server for the whole session: otherwise every probe start
// after a quiet spell would pay for a new server and a new explorer.
bool Session::StartWineServer() {
  wineserver_ = Child::Spawn({{"wineserver", "-f", "-p"}, BaseWineEnv(prefix_, display_), {},
                              work_ / "wineserver.log", false, true, -1},
                             &error_);
  if (!wineserver_) return false;
  const auto deadline = Clock::now() + 20s;
  while (Clock::now() < deadline) {
    for (const auto& socket : ServerSockets(prefix_))
      if (fs::exists(socket)) return true;
    if (!wineserver_->Running()) return error_ = "wineserver ended at start", false;
    std::this_thread::sleep_for(20ms);  // waiting for the socket, bounded
  }
  return error_ = "the wineserver socket did not appear", false;
}

std::vector<std::string> Session::WineEnv() const {
  auto env = BaseWineEnv(prefix_, display_);
  if (sim_) env.push_back("ZX_SIM_PORT=" + std::to_string(sim_->port()));
  for (const auto& entry : locale_env_) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    env.push_back(entry);
  }
  return env;
}

bool Session::UseRussian(const std::string& decimal) {
  const fs::path dir = work_ / "locale";
  std::error_code ec;
  if (!fs::exists(dir / "ru_RU.UTF-8", ec)) {
    fs::create_directories(dir, ec);
    if (Run({"localedef", "-i", "ru_RU", "-f", "UTF-8", (dir / "ru_RU.UTF-8").string()}, MergeEnv({}), 60s,
            work_ / "localedef.log") != 0) {
      error_ = "localedef could not make ru_RU.UTF-8 (see " + (work_ / "localedef.log").string() + ")";
      return false;
    }
  }
  locale_env_ = {"LOCPATH=" + dir.string(), "LANG=ru_RU.UTF-8", "LC_ALL=ru_RU.UTF-8"};
  // The first Wine process under the new locale rewrites the regional
  // settings from it; this one then sets the separator over them.
  std::string out;
  if (!RegSet("Control Panel\\International", {{{"sz", "sDecimal", decimal}}}, &out)) {
    error_ = "cannot set the decimal separator: " + out;
    return false;
  }
  return true;
}

bool Session::UseRussianLocale() { return UseRussian(","); }

std::unique_ptr<Child> Session::StartProgram(bool with_driver) {
  fs::path dir = run_dir_;
  if (!with_driver) {
    dir = work_ / "run-without-driver";
    std::error_code ec;
    fs::create_directories(dir, ec);
    fs::copy_file(build_.exe, dir / "zarvex.exe", fs::copy_options::skip_existing, ec);
  }
  std::string error;
  auto c = Child::Spawn(
      {{"wine", "zarvex.exe"}, WineEnv(), dir, work_ / "zarvex.log", false, true, -1}, &error);
  if (!c) error_ = error;
  return c;
}

std::unique_ptr<Child> Session::StartProgramIn(const fs::path& folder, const fs::path& cwd,
                                               const std::vector<std::string>& env) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  fs::copy_file(build_.exe, folder / "zarvex.exe", fs::copy_options::skip_existing, ec);
  auto all = WineEnv();
  for (const auto& entry : env) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(all, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    all.push_back(entry);
  }
  std::string error;
  auto c = Child::Spawn({{"wine", (folder / "zarvex.exe").string()}, all, cwd, work_ / "zarvex.log", false, true, -1},
                        &error);
  if (!c) error_ = error;
  return c;
}

std::vector<std::string> Session::SupportLog() const {
  std::vector<std::string> lines;
  std::error_code ec;
  for (auto it = fs::directory_iterator(prefix_ / "drive_c" / "users", ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    std::ifstream in(it->path() / "AppData" / "Local" / "Zarvex Interface" / "zarvex.log");
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  return lines;
}

std::optional<std::string> Session::WaitSupportLog(const std::string& text, Ms timeout) const {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    for (const auto& line : SupportLog())
      if (line.find(text) != std::string::npos) return line;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(50ms);  // the program writes the file; no event to wait on
  }
}

std::unique_ptr<Child> Session::StartProbe(const std::vector<std::string>& args) {
  return StartWine(build_.probe, args);
}

std::unique_ptr<Child> Session::StartWine(const fs::path& exe, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"wine", exe.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string error;
  return Child::Spawn({argv, WineEnv(), run_dir_,
                       work_ / ("probe-" + std::to_string(++probe_count_) + ".log"), true, true,
                       -1},
                      &error);
}

ProbeResult Session::Probe(const std::vector<std::string>& args, Ms timeout) {
  return RunToEnd(build_.probe, args, timeout);
}

ProbeResult Session::RunToEnd(const fs::path& exe, const std::vector<std::string>& args, Ms timeout) {
  ProbeResult r;
  auto c = StartWine(exe, args);
  if (!c) return r;
  c->CloseStdin();
  auto status = c->WaitExit(timeout);
  if (!status) c->Kill();
  // The last lines may still be in the pipe when the exit is seen.
  c->WaitLine([](const std::string&) { return false; }, status ? 300ms : 0ms,
              c->Lines().size());
  r.status = status ? *status : -1;
  r.lines = c->Lines();
  return r;
}

std::unique_ptr<Child> Session::StartSampleClient(const std::vector<std::string>& args) {
  return StartWine(build_.client, args);
}

std::unique_ptr<Child> Session::StartTestClient() {
  auto c = StartProbe({"client"});
  if (!c) return nullptr;
  if (!c->WaitLine([](const std::string& l) { return l.rfind("ready", 0) == 0; }, 30s)) return nullptr;
  return c;
}

std::unique_ptr<Child> Session::WatchInput() {
  auto c = StartProbe({"watch-input"});
  if (!c) return nullptr;
  if (!c->WaitLine([](const std::string& l) { return l.rfind("ready", 0) == 0; }, 30s))
    return nullptr;
  return c;
}

RegKey Session::RegQuery(const std::string& key) {
  RegKey k;
  for (const auto& line : Probe({"reg-query", key}).lines) {
    const auto f = Fields(line);
    if (f[0] == "key") k.exists = true;
    if (f[0] == "value" && f.size() >= 4) k.values[f[1]] = {f[2], f[3]};
  }
  return k;
}

bool Session::RegSet(const std::string& key,
                     const std::vector<std::array<std::string, 3>>& values, std::string* output) {
  std::vector<std::string> args = {"reg-set", key};
  for (const auto& v : values) args.insert(args.end(), v.begin(), v.end());
  const auto r = Probe(args);
  if (output) *output = r.Text();
  return r.status == 0;
}

void Session::Screenshot(const std::string& name) {
  const fs::path dir = StateDir() / "artifacts";
  std::error_code ec;
  fs::create_directories(dir, ec);
  Probe({"screenshot", (dir / (name + ".png")).string()}, 20s);
}

void Session::Teardown() {
  if (!prefix_.empty() && !display_.empty())
    Run({"wineserver", "-k"}, BaseWineEnv(prefix_, display_), 15s);
  if (wineserver_) {
    wineserver_->WaitExit(5s);
    wineserver_.reset();
  }
  // Debian's Wine leaves the server's random folder behind; it is ours.
  if (!prefix_.empty()) {
    std::ifstream note(prefix_ / "wineserver");
    std::string dir;
    std::error_code ec;
    if (note >> dir && dir.rfind("wine-", 0) == 0 && dir.find('/') == std::string::npos)
      fs::remove_all(fs::path("/tmp") / dir, ec);
  }
  sim_.reset();
  xephyr_.reset();
  xvfb_.reset();
  if (!work_.empty()) {
    std::error_code ec;
    fs::remove_all(work_, ec);  // symlinks such as dosdevices/z: are removed, not followed
  }
}

Session::~Session() { Teardown(); }

}  // namespace zx::e2e
