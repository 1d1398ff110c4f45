// The command language of zarvex-sim, shared by its prompt and its scripts.
// One line is one command; '#' starts a comment. Parsing errors never touch
// the simulator: a command either runs whole or reports why it did not.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "sim/replay.h"
#include "sim/simulator.h"

namespace zx::sim {

// Group and code bytes of a head-unit button by name (map, dest, menu, maint,
// calendar, language, ff, rr, fs, rs), any case.
std::optional<std::array<std::uint8_t, 2>> ButtonByName(std::string_view name);

// Line noise: random bytes that hold no 0F 0F pair and do not end in 0F, so
// that noise never opens a frame or eats into the start mark of the next one.
std::vector<std::uint8_t> Noise(std::size_t n, std::mt19937& rng);

std::string HelpText();

// A line that comes by itself, again and again: the program's status
// request, the simulator's own answer to it, and a refused open (the program
// retries while the adapter is listed but cannot be opened). `quiet on` keeps
// these off the prompt.
bool IsPeriodic(const Event& event);

class Commands {
 public:
  enum class Outcome {
    kOk,
    kQuit,     // quit
    kError,    // unknown command or bad arguments; message says why
    kTimeout,  // expect saw no matching write in time
  };
  using Sleep = std::function<void(std::chrono::milliseconds)>;

  static constexpr std::chrono::milliseconds kDefaultExpectTimeout{2000};

  Commands(Simulator& sim, Sleep sleep);

  // Runs one line. `message` receives text for the user (help, an error).
  Outcome Run(std::string_view line, std::string* message);

  // Where a replay's progress and end go (any thread); empty: nowhere.
  void SetSay(Replay::Say say) { say_ = std::move(say); }
  // Every event the simulator sees, for `record FILE`; any thread.
  void Observe(const Event& event);

  // Whether the prompt leaves out the periodic lines (IsPeriodic).
  bool quiet() const { return quiet_.load(); }  // read by the simulator's listener thread

 private:
  // What `button` says once its report has gone to an open adapter: the
  // button's name, and whether the program has a binding for it.
  std::string ButtonOutcome(const std::array<std::uint8_t, 2>& gc, std::size_t events_from);

  Simulator& sim_;
  Sleep sleep_;
  std::mt19937 rng_;
  std::atomic<bool> quiet_{false};
  // replay FILE [SPEED] | replay stop | replay wait; record FILE | record stop
  Outcome Replaying(std::string_view rest, std::string* message);
  Outcome Recording(std::string_view rest, std::string* message);
  Replay::Say say_;  // set before a replay starts
  std::unique_ptr<Replay> replay_;
  SimRecording recording_;
};

}  // namespace zx::sim
