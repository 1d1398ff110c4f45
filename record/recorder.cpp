/*
 * Carries events from the threads that call Push() to a file that one writer thread fills. Start()
 * prepares a Writer with its file and both buffers, publishes it as current_ and starts the
 * thread; Push() appends to filling under the writer's mutex, and Run() swaps that buffer with
 * draining and writes without the lock. Stop() asks for the end and waits a limited time, then
 * either joins the thread or leaves it behind. Recorder and thread share the Writer by shared_ptr,
 * so a writer left behind still has its file and buffers.
 */
#include "record/recorder.h"

#include <algorithm>
#include <cstring>

namespace zx::record {

Recorder::Recorder(std::shared_ptr<RecordingFolder> folder, Limits limits, std::function<std::uint64_t()> now_us,
                   std::function<void(const std::string&)> log, std::function<void(End)> on_end)
    : folder_(std::move(folder)),
      limits_(limits),
      now_us_(std::move(now_us)),
      log_(std::move(log)),
      on_end_(std::move(on_end)) {}

Recorder::~Recorder() { Stop(); }

bool Recorder::recording() const { return current_ && current_->accepting.load(std::memory_order_relaxed); }

bool Recorder::Start(const std::string& name) {
  // Needed even when the last recording ended by itself: its thread is still joinable, and
  // assigning a new one to writer_ would then terminate the program.
  Stop();
  // A fresh writer for every recording: one left behind by Stop() keeps its own.
  auto w = std::make_shared<Writer>();
  w->folder = folder_;
  w->limits = limits_;
  w->log = log_;
  w->on_end = on_end_;
  w->name = name;
  for (auto& entry : folder_->List()) {
    if (entry.name == name) continue;
    w->others_size += entry.size;
    w->others.push_back(std::move(entry));
  }
  // Their names are their date and time: the first is the oldest.
  std::sort(w->others.begin(), w->others.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  w->file = folder_->Create(name);
  name_ = name;
  if (!w->file || !w->Put(std::string(link::kRecordingHeader) + "\n")) {
    if (log_) log_("recording not started: cannot write " + folder_->Where(name));
    return false;
  }
  w->KeepUnderAll();
  if (log_) log_("recording started: " + folder_->Where(name));
  // Both are reserved because Run() swaps them, and each in turn is the one Push() fills.
  w->filling.reserve(limits_.buffer);
  w->draining.reserve(limits_.buffer);
  w->start_us = now_us_();
  w->accepting.store(true);
  {
    std::lock_guard<std::mutex> lock(current_mutex_);
    current_ = w;
  }
  active_.store(true, std::memory_order_relaxed);
  writer_ = std::thread([w] { w->Run(); });
  return true;
}

void Recorder::Stop() {
  if (!writer_.joinable()) return;
  active_.store(false, std::memory_order_relaxed);
  std::shared_ptr<Writer> w;
  {
    std::lock_guard<std::mutex> lock(current_mutex_);
    w = std::move(current_);
  }
  bool done;
  {
    std::unique_lock<std::mutex> lock(w->mutex);
    w->stopping = true;
    w->cv.notify_all();
    done = w->cv.wait_for(lock, limits_.stop_wait, [&] { return w->done; });
  }
  // Ended() has already cleared accepting when the writer stopped by itself and has logged its own
  // line, so the one below is left out.
  const bool by_itself = !w->accepting.exchange(false);
  if (done) {
    writer_.join();
    w->file.reset();
    if (log_ && !by_itself)
      log_("recording stopped: " + folder_->Where(name_) + ", " + std::to_string(w->written) + " bytes");
    return;
  }
  {
    // Once this is set the writer tells nobody anything: the owner may be
    // gone by the time its write returns.
    std::lock_guard<std::mutex> lock(w->tell);
    w->left = true;
  }
  writer_.detach();
  if (log_)
    log_("recording stopped: the writer did not finish writing " + folder_->Where(name_) + " within " +
         std::to_string(limits_.stop_wait.count()) + " ms (the disk does not answer); left to end alone");
}

void Recorder::Push(link::RecordKind kind, const std::uint8_t* bytes, std::size_t n) {
  if (!active_.load(std::memory_order_relaxed)) return;
  std::shared_ptr<Writer> w;
  {
    std::lock_guard<std::mutex> lock(current_mutex_);
    if (!current_ || !current_->accepting.load(std::memory_order_relaxed)) return;
    w = current_;
  }
  const std::uint64_t now = now_us_();
  n = std::min(n, link::kRxBufSize);
  {
    std::lock_guard<std::mutex> lock(w->mutex);
    // Asked again under the mutex, since Stop() or Ended() may have come after current_ was
    // copied; nothing is added once stopping is set.
    if (w->stopping || !w->accepting.load()) return;
    // Within the capacity reserved at the start: nothing is allocated here.
    if (w->filling.size() >= w->limits.buffer) {
      ++w->dropped;
      return;
    }
    Slot& slot = w->filling.emplace_back();
    slot.us = now > w->start_us ? now - w->start_us : 0;
    slot.kind = kind;
    slot.n = static_cast<std::uint16_t>(n);
    if (n != 0) std::memcpy(slot.bytes, bytes, n);
  }
  w->cv.notify_all();
}

void Recorder::Writer::Run() {
  for (;;) {
    std::uint64_t dropped_now = 0;
    bool stopping_now = false;
    {
      std::unique_lock<std::mutex> lock(mutex);
      cv.wait(lock, [this] { return stopping || !filling.empty() || dropped != 0; });
      filling.swap(draining);
      dropped_now = dropped;
      dropped = 0;
      // Read together with the swap: Push() adds nothing after stopping, so a round that sees it
      // holds the last events.
      stopping_now = stopping;
    }
    std::string text;
    bool full = false;
    for (const Slot& slot : draining) {
      std::string line = link::FormatRecordedLine(slot.us, slot.kind, slot.bytes, slot.n);
      line += '\n';
      // Lines go in whole or not at all: with a limit of 100, 60 written and 30 in text, a line of
      // 15 would make 105 and ends the recording, while one of 10 still fits.
      if (written + text.size() + line.size() > limits.file) {
        full = true;
        break;
      }
      text += line;
    }
    draining.clear();
    // The drops came after everything the buffer held.
    if (dropped_now != 0 && !full)
      text += "# " + std::to_string(dropped_now) + " events dropped: the recorder's buffer was full\n";
    if (!text.empty() && !Put(text)) {
      Ended(End::kWriteFailed, "recording ended: cannot write " + folder->Where(name) + " (is the disk full?)");
      break;
    }
    if (Left()) break;
    if (full) {
      Put("# the recording stopped at its limit of " + std::to_string(limits.file) + " bytes\n");
      KeepUnderAll();
      Ended(End::kLimit, "recording ended at its size limit: " + folder->Where(name));
      break;
    }
    KeepUnderAll();
    if (stopping_now) break;
  }
  std::lock_guard<std::mutex> lock(mutex);
  done = true;
  cv.notify_all();
}

bool Recorder::Writer::Put(const std::string& text) {
  if (!file || !file->Write(text)) return false;
  written += text.size();
  return true;
}

void Recorder::Writer::KeepUnderAll() {
  // With a limit of 500, 40 written and others of 200, 150 and 120, the sum of 510 removes the 200
  // and stops at 310.
  while (!others.empty() && others_size + written > limits.all) {
    const RecordingFolder::Entry oldest = others.front();
    others.erase(others.begin());
    // Taken off even when the removal fails, so the loop comes to an end and the same file is not
    // tried again.
    others_size -= oldest.size;
    if (!folder->Remove(oldest.name)) Tell("recording " + folder->Where(oldest.name) + " could not be removed");
  }
}

void Recorder::Writer::Ended(End end, const std::string& line) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    accepting.store(false);
  }
  // Held through both calls, so Stop() cannot mark the writer as left while one is under way.
  // on_end must not call Stop() itself, which would wait for this very thread.
  std::lock_guard<std::mutex> lock(tell);
  if (left) return;
  if (log) log(line);
  if (on_end) on_end(end);
}

void Recorder::Writer::Tell(const std::string& line) {
  std::lock_guard<std::mutex> lock(tell);
  if (!left && log) log(line);
}

bool Recorder::Writer::Left() {
  std::lock_guard<std::mutex> lock(tell);
  return left;
}

}  // namespace zx::record
