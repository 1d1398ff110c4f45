// A recorded drive played back to the program, and what the program sends
// recorded, both in the recording's text form (link/recording.h).
//
// Replay sends each recorded frame body (rx) as the adapter sent it, with the
// recording's spacing divided by the speed (0: as fast as the line takes
// them), on a thread of its own: the prompt stays free, the simulator keeps
// answering requests, and Stop() ends it at once. A recorded close waits
// (a little) for the program to close the adapter, a recorded open for it to
// open it again, so that the frames after a bad checksum are not lost while
// the program reopens. The program's own requests (tx) are not replayed: the
// program makes them again.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "sim/simulator.h"

namespace zx::sim {

class Replay {
 public:
  using Say = std::function<void(const std::string&)>;
  // `say` gets the progress, about once a second, and the end; any thread.
  Replay(Simulator& sim, Say say);
  ~Replay();
  Replay(const Replay&) = delete;
  Replay& operator=(const Replay&) = delete;

  // Plays `path` at `speed`; false, with `message` saying why, when it is not
  // a recording this reads. A replay under way is stopped first.
  bool Start(const std::string& path, double speed, std::string* message);
  void Stop();
  bool playing() const { return playing_.load(); }
  // Waits until the replay under way has ended; false when it has not by then.
  bool WaitDone(std::chrono::milliseconds timeout);
  // The simulator's events, passed on by whoever listens to it (any thread):
  // a close and a reopen quicker than a look at the device's state are still
  // seen.
  void Observe(const Event& event);

  // How long a recorded close or open waits for the program.
  static constexpr std::chrono::milliseconds kCloseWait{3000};
  static constexpr std::chrono::milliseconds kOpenWait{15000};

 private:
  void Play(std::string path, double speed, std::size_t frames, std::uint64_t span_us);
  // Waits until `until` or a stop; false on a stop.
  bool WaitUntil(std::chrono::steady_clock::time_point until);
  // Waits until the device is (or is not) open, for at most `bound`; false on a stop.
  bool WaitForDevice(bool open, std::chrono::milliseconds bound);

  Simulator& sim_;
  Say say_;
  std::thread thread_;
  std::atomic<bool> playing_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;  // under mutex_
  std::atomic<unsigned> opens_{0}, closes_{0};  // seen by Observe
  unsigned sent_opens_ = 0, sent_closes_ = 0;   // as of the last frame sent
};

// `record FILE`: what the program does through the driver, from now on.
class SimRecording {
 public:
  bool Start(const std::string& path, std::string* message);
  void Stop();
  bool recording() const;
  // Every event the simulator sees; any thread.
  void Observe(const Event& event);

 private:
  mutable std::mutex mutex_;
  std::ofstream out_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace zx::sim
