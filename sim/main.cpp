// zarvex-sim: the virtual adapter's prompt, or a script runner.
//
//   zarvex-sim [--port N] [--no-answer]                commands from stdin ("sim> " on a terminal)
//   zarvex-sim [--port N] [--no-answer] --script FILE  commands from FILE; exit 1 when an
//                                         expect times out, 2 on a bad command, 0 at the end
// The port defaults to ZX_SIM_PORT, then 47811. Every event is printed as it
// comes; the same line several times in a row is shown once with its count,
// rewritten in place on a terminal, else followed by the count when the run
// ends. The adapter answers status and mode requests as the real one does
// unless --no-answer (or "answer off") says otherwise.
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "sim/collapse.h"
#include "sim/commands.h"
#include "sim/simulator.h"

namespace {

std::mutex g_out;  // everything below
bool g_tty = false;
zx::sim::LineCollapser g_lines(zx::sim::LineCollapser::Mode::kSummary);
// On a terminal the prompt reads keys itself (no echo, no line buffering),
// so it always knows what the prompt line shows: the prompt and what has
// been typed of the next command. Events go above that line, and it is drawn
// again below them with the typing intact.
std::string g_typed;
std::size_t g_last_width = 0;  // terminal columns the last event line took

std::size_t TerminalWidth() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void PutLine(const std::string& line) {
  if (g_tty) std::fputs("\r\033[K", stdout);
  std::fputs(line.c_str(), stdout);
  if (line.empty() || line.back() != '\n') std::fputc('\n', stdout);
  g_last_width = line.size();
  if (g_tty) std::fprintf(stdout, "sim> %s", g_typed.c_str());
  std::fflush(stdout);
}

void Put(const std::vector<zx::sim::LineCollapser::Out>& lines) {
  for (const auto& out : lines) {
    // Only the line just above the prompt is replaced, and only while nothing
    // is typed and that line took one row: the cursor never moves up past
    // anything but it. Otherwise the count goes on a line of its own.
    if (out.rewrite && g_tty && g_typed.empty() && g_last_width < TerminalWidth())
      std::fputs("\r\033[K\033[A\r\033[K", stdout);
    PutLine(out.text);
  }
}

// A message of the simulator or a command: not collapsed, and it ends a run.
void Print(const std::string& text) {
  std::lock_guard lock(g_out);
  Put(g_lines.Break());
  PutLine(text);
}

void PrintEvent(const std::string& line) {
  std::lock_guard lock(g_out);
  Put(g_lines.Add(line));
}

// The user's line moved the cursor past the last event (or a script line
// comes): a repeat after it starts a new run.
void EndRun() {
  std::lock_guard lock(g_out);
  Put(g_lines.Break());
}

termios g_saved_terminal{};

void RestoreTerminal() { tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_terminal); }

void RestoreAndDie(int signal) {
  RestoreTerminal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Keys without echo or line buffering; Ctrl-C still interrupts.
bool TakeTerminal() {
  if (tcgetattr(STDIN_FILENO, &g_saved_terminal) != 0) return false;
  termios raw = g_saved_terminal;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
  std::atexit(RestoreTerminal);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, RestoreAndDie);
  return true;
}

// One command typed at the prompt; false at Ctrl-D on an empty line or the
// input's end. Backspace takes back a character (a whole UTF-8 one), Ctrl-U
// the line.
bool ReadTypedLine(std::string* line) {
  for (;;) {
    unsigned char c = 0;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    std::lock_guard lock(g_out);
    if (n <= 0 || (c == 0x04 && g_typed.empty())) return false;
    if (c == '\n' || c == '\r') {
      *line = g_typed;
      g_typed.clear();
      // The cursor leaves the typed line: a repeat from now on must not
      // move back up onto it.
      Put(g_lines.Break());
      std::fputs("\n", stdout);
      std::fflush(stdout);
      return true;
    }
    if (c == 0x7F || c == 0x08) {
      if (g_typed.empty()) continue;
      while (!g_typed.empty() && (static_cast<unsigned char>(g_typed.back()) & 0xC0) == 0x80) g_typed.pop_back();
      if (!g_typed.empty()) g_typed.pop_back();
      std::fputs("\b \b", stdout);
    } else if (c == 0x15) {
      g_typed.clear();
      std::fputs("\r\033[Ksim> ", stdout);
    } else if (c >= 0x20 || c == '\t') {
      g_typed.push_back(static_cast<char>(c == '\t' ? ' ' : c));
      std::fputc(c == '\t' ? ' ' : c, stdout);
    }
    std::fflush(stdout);
  }
}

int Usage(FILE* to = stderr) {
  std::fputs("usage: zarvex-sim [--port N] [--no-answer] [--script FILE]\n", to);
  return to == stderr ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint16_t port = zx::sim::PortFromEnvironment();
  const char* script = nullptr;
  bool answer = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--port" && i + 1 < argc) {
      char* end = nullptr;
      const unsigned long v = std::strtoul(argv[++i], &end, 10);
      if (*end != '\0' || v > 65535) return Usage();
      port = static_cast<std::uint16_t>(v);
    } else if (a == "--no-answer") {
      answer = false;
    } else if (a == "--script" && i + 1 < argc) {
      script = argv[++i];
    } else if (a == "--help") {
      return Usage(stdout);
    } else {
      return Usage();
    }
  }

  std::ifstream file;
  if (script != nullptr) {
    file.open(script);
    if (!file) {
      std::fprintf(stderr, "zarvex-sim: cannot read %s\n", script);
      return 2;
    }
  }
  g_tty = script == nullptr && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && TakeTerminal();
  if (g_tty) g_lines = zx::sim::LineCollapser(zx::sim::LineCollapser::Mode::kRewrite);

  zx::sim::Simulator sim(port);
  std::string error;
  if (!sim.Start(&error)) {
    std::fprintf(stderr, "zarvex-sim: port %u: %s\n", unsigned{port}, error.c_str());
    return 2;
  }
  sim.SetAutoAnswer(answer);
  zx::sim::Commands commands(sim, [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); });
  commands.SetSay(Print);
  sim.SetListener([&commands](const zx::sim::Event& e) {
    commands.Observe(e);
    if (commands.quiet() && zx::sim::IsPeriodic(e)) return;
    PrintEvent(zx::sim::Describe(e));
  });
  Print("listening on 127.0.0.1:" + std::to_string(sim.port()) + (script ? "" : "  (help for commands)"));
  std::istream& in = script != nullptr ? static_cast<std::istream&>(file) : std::cin;
  int line_no = 0;
  int status = 0;
  const auto next_line = [&](std::string* line) {
    return g_tty ? ReadTypedLine(line) : static_cast<bool>(std::getline(in, *line));
  };
  for (std::string line; next_line(&line);) {
    ++line_no;
    EndRun();
    if (script != nullptr && line.find_first_not_of(" \t\r") != std::string::npos &&
        line[line.find_first_not_of(" \t\r")] != '#') {
      Print("> " + line);
    }
    std::string message;
    const auto outcome = commands.Run(line, &message);
    if (outcome == zx::sim::Commands::Outcome::kQuit) break;
    if (outcome == zx::sim::Commands::Outcome::kOk) {
      if (!message.empty()) {
        Print(message);
      } else if (g_tty) {
        std::lock_guard lock(g_out);
        std::fputs("sim> ", stdout);
        std::fflush(stdout);
      }
      continue;
    }
    Print(script ? std::string(script) + ":" + std::to_string(line_no) + ": " + message : message);
    if (script != nullptr) {
      status = outcome == zx::sim::Commands::Outcome::kTimeout ? 1 : 2;
      break;
    }
  }
  sim.SetListener(nullptr);
  EndRun();
  if (g_tty) std::fputs("\n", stdout);
  return status;
}
