#include "sim/replay.h"

#include "link/recording.h"

namespace zx::sim {
namespace {

using Clock = std::chrono::steady_clock;

std::string Seconds(std::uint64_t us) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(us) / 1e6);
  return text;
}

}  // namespace

Replay::Replay(Simulator& sim, Say say) : sim_(sim), say_(std::move(say)) {}

Replay::~Replay() { Stop(); }

bool Replay::Start(const std::string& path, double speed, std::string* message) {
  Stop();
  // A first pass for the progress: how many frames, over how long.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *message = "cannot read " + path;
    return false;
  }
  link::RecordingReader reader(in);
  if (!reader.error().empty()) {
    *message = path + ": " + reader.error();
    return false;
  }
  std::size_t frames = 0;
  std::uint64_t first = 0, last = 0;
  bool any = false;
  while (auto e = reader.Next()) {
    if (!any) first = e->us;
    any = true;
    last = e->us;
    if (e->kind == link::RecordKind::kRx) ++frames;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
  }
  playing_ = true;
  sent_opens_ = opens_.load();
  sent_closes_ = closes_.load();
  thread_ = std::thread([this, path, speed, frames, span = last - first] { Play(path, speed, frames, span); });
  *message = "replay: " + std::to_string(frames) + " frames over " + Seconds(last - first) +
             (speed == 0 ? ", as fast as possible" : "") +
             (reader.damaged() ? "; " + std::to_string(reader.damaged()) + " damaged lines skipped (the first: line " +
                                     std::to_string(reader.first_damaged_line()) + ")"
                               : "");
  return true;
}

void Replay::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool Replay::WaitDone(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return cv_.wait_for(lock, timeout, [this] { return !playing_.load(); });
}

bool Replay::WaitUntil(Clock::time_point until) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !cv_.wait_until(lock, until, [this] { return stop_; });
}

void Replay::Observe(const Event& event) {
  if (event.kind == Event::Kind::kOpen) ++opens_;
  if (event.kind == Event::Kind::kClose) ++closes_;
}

bool Replay::WaitForDevice(bool open, std::chrono::milliseconds bound) {
  const auto until = Clock::now() + bound;
  // Since the last frame: the program closed (or is closed); it opened
  // again (or is open and never closed).
  const auto done = [&] {
    if (!open) return closes_.load() != sent_closes_ || !sim_.device_open();
    return opens_.load() != sent_opens_ || (sim_.device_open() && closes_.load() == sent_closes_);
  };
  while (!done() && Clock::now() < until) {
    if (!WaitUntil(std::min(until, Clock::now() + std::chrono::milliseconds(2)))) return false;
  }
  return true;
}

void Replay::Play(std::string path, double speed, std::size_t frames, std::uint64_t span_us) {
  std::ifstream in(path, std::ios::binary);
  link::RecordingReader reader(in);
  std::size_t sent = 0;
  bool stopped = false;
  bool have_first = false;
  std::uint64_t first_us = 0;
  auto base = Clock::now();
  auto next_progress = Clock::now() + std::chrono::seconds(1);
  while (auto e = reader.Next()) {
    if (!have_first) first_us = e->us;
    have_first = true;
    if (e->kind == link::RecordKind::kOpen || e->kind == link::RecordKind::kClose) {
      // The program's time to close and reopen is not the recording's: the
      // spacing starts again from here.
      const bool open = e->kind == link::RecordKind::kOpen;
      if (!WaitForDevice(open, open ? kOpenWait : kCloseWait)) {
        stopped = true;
        break;
      }
      base = Clock::now();
      first_us = e->us;
      continue;
    }
    if (e->kind != link::RecordKind::kRx) continue;
    if (speed > 0) {
      const auto offset = std::chrono::microseconds(static_cast<std::int64_t>((e->us - first_us) / speed));
      if (!WaitUntil(base + offset)) {
        stopped = true;
        break;
      }
    } else {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) {
        stopped = true;
        break;
      }
    }
    sent_opens_ = opens_.load();
    sent_closes_ = closes_.load();
    sim_.SendRaw(link::FrameOfBody(e->bytes));
    ++sent;
    if (say_ && Clock::now() >= next_progress) {
      next_progress = Clock::now() + std::chrono::seconds(1);
      say_("replay: " + std::to_string(sent) + " of " + std::to_string(frames) + " frames, at " +
           Seconds(e->us) + " of " + Seconds(span_us));
    }
  }
  if (say_)
    say_(std::string(stopped ? "replay stopped: " : "replay done: ") + std::to_string(sent) + " of " +
         std::to_string(frames) + " frames sent");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    playing_ = false;
  }
  cv_.notify_all();
}

bool SimRecording::Start(const std::string& path, std::string* message) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (out_.is_open()) out_.close();
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) {
    *message = "cannot write " + path;
    return false;
  }
  out_ << link::kRecordingHeader << "\n" << std::flush;
  start_ = Clock::now();
  *message = "recording what the program sends to " + path;
  return true;
}

void SimRecording::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (out_.is_open()) out_.close();
}

bool SimRecording::recording() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return out_.is_open();
}

void SimRecording::Observe(const Event& event) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!out_.is_open()) return;
  const auto us = static_cast<std::uint64_t>(
      std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::microseconds>(event.at - start_).count()));
  std::string line;
  switch (event.kind) {
    case Event::Kind::kOpen:
      line = link::FormatRecordedLine(us, link::RecordKind::kOpen, nullptr, 0);
      break;
    case Event::Kind::kWrite:
      line = link::FormatRecordedLine(us, link::RecordKind::kTx, event.payload.data(), event.payload.size());
      break;
    case Event::Kind::kClose: {
      static constexpr char kWhy[] = "closed by the program";
      line = link::FormatRecordedLine(us, link::RecordKind::kClose, reinterpret_cast<const std::uint8_t*>(kWhy),
                                      sizeof kWhy - 1);
      break;
    }
    default:
      return;
  }
  out_ << line << "\n" << std::flush;
}

}  // namespace zx::sim
