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
#include <unistd.h>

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

void PutLine(const std::string& line) {
  // Events arrive while the user types: start on a fresh line, then give the
  // prompt back.
  if (g_tty) std::fputs("\r", stdout);
  std::fputs(line.c_str(), stdout);
  if (line.empty() || line.back() != '\n') std::fputc('\n', stdout);
  if (g_tty) std::fputs("sim> ", stdout);
  std::fflush(stdout);
}

void Put(const std::vector<zx::sim::LineCollapser::Out>& lines) {
  for (const auto& out : lines) {
    // The prompt line, then the line above it, which is the one to replace:
    // only a run of events with no input between them is collapsed.
    if (out.rewrite && g_tty) std::fputs("\r\033[K\033[A\r\033[K", stdout);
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
  g_tty = script == nullptr && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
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
  for (std::string line; std::getline(in, line);) {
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
