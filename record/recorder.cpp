#include "record/recorder.h"

#include <algorithm>
#include <cstring>

namespace zx::record {

Recorder::Recorder(RecordingFolder& folder, Limits limits, std::function<std::uint64_t()> now_us,
                   std::function<void(const std::string&)> log, std::function<void(End)> on_end)
    : folder_(folder),
      limits_(limits),
      now_us_(std::move(now_us)),
      log_(std::move(log)),
      on_end_(std::move(on_end)) {}

Recorder::~Recorder() { Stop(); }

bool Recorder::Start(const std::string& name) {
  Stop();
  others_.clear();
  others_size_ = 0;
  for (auto& entry : folder_.List()) {
    if (entry.name == name) continue;
    others_size_ += entry.size;
    others_.push_back(std::move(entry));
  }
  // Their names are their date and time: the first is the oldest.
  std::sort(others_.begin(), others_.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  file_ = folder_.Create(name);
  name_ = name;
  written_ = 0;
  if (!file_ || !Put(std::string(link::kRecordingHeader) + "\n")) {
    file_.reset();
    if (log_) log_("recording not started: cannot write " + folder_.Where(name));
    return false;
  }
  KeepUnderAll();
  if (log_) log_("recording started: " + folder_.Where(name));
  filling_.reserve(limits_.buffer);
  draining_.reserve(limits_.buffer);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    filling_.clear();
    dropped_ = 0;
    stopping_ = false;
    start_us_ = now_us_();
    accepting_.store(true);
  }
  writer_ = std::thread([this] { Write(); });
  return true;
}

void Recorder::Stop() {
  if (!writer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_one();
  writer_.join();
  const bool by_itself = !accepting_.exchange(false);
  file_.reset();
  if (log_ && !by_itself) log_("recording stopped: " + folder_.Where(name_) + ", " + std::to_string(written_) + " bytes");
}

void Recorder::Push(link::RecordKind kind, const std::uint8_t* bytes, std::size_t n) {
  if (!accepting_.load(std::memory_order_relaxed)) return;
  const std::uint64_t now = now_us_();
  n = std::min(n, link::kRxBufSize);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || !accepting_.load()) return;
    // Within the capacity reserved at the start: nothing is allocated here.
    if (filling_.size() >= limits_.buffer) {
      ++dropped_;
      return;
    }
    Slot& slot = filling_.emplace_back();
    slot.us = now > start_us_ ? now - start_us_ : 0;
    slot.kind = kind;
    slot.n = static_cast<std::uint16_t>(n);
    if (n != 0) std::memcpy(slot.bytes, bytes, n);
  }
  cv_.notify_one();
}

void Recorder::Write() {
  for (;;) {
    std::uint64_t dropped = 0;
    bool stopping = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      cv_.wait(lock, [this] { return stopping_ || !filling_.empty() || dropped_ != 0; });
      filling_.swap(draining_);
      dropped = dropped_;
      dropped_ = 0;
      stopping = stopping_;
    }
    std::string text;
    bool full = false;
    for (const Slot& slot : draining_) {
      std::string line = link::FormatRecordedLine(slot.us, slot.kind, slot.bytes, slot.n);
      line += '\n';
      if (written_ + text.size() + line.size() > limits_.file) {
        full = true;
        break;
      }
      text += line;
    }
    draining_.clear();
    // The drops came after everything the buffer held.
    if (dropped != 0 && !full)
      text += "# " + std::to_string(dropped) + " events dropped: the recorder's buffer was full\n";
    if (!text.empty() && !Put(text)) {
      Ended(End::kWriteFailed, "recording ended: cannot write " + folder_.Where(name_) + " (is the disk full?)");
      return;
    }
    if (full) {
      Put("# the recording stopped at its limit of " + std::to_string(limits_.file) + " bytes\n");
      KeepUnderAll();
      Ended(End::kLimit, "recording ended at its size limit: " + folder_.Where(name_));
      return;
    }
    KeepUnderAll();
    if (stopping) return;
  }
}

bool Recorder::Put(const std::string& text) {
  if (!file_ || !file_->Write(text)) return false;
  written_ += text.size();
  return true;
}

void Recorder::KeepUnderAll() {
  while (!others_.empty() && others_size_ + written_ > limits_.all) {
    const RecordingFolder::Entry oldest = others_.front();
    others_.erase(others_.begin());
    others_size_ -= oldest.size;
    if (!folder_.Remove(oldest.name) && log_) log_("recording " + folder_.Where(oldest.name) + " could not be removed");
  }
}

void Recorder::Ended(End end, const std::string& line) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    accepting_.store(false);
  }
  if (log_) log_(line);
  if (on_end_) on_end_(end);
}

}  // namespace zx::record
