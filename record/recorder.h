// The drive recorder: what passes on the link, written to a file of its own
// by a thread of its own, so that no frame ever waits for the disk.
//
// Contract:
// - Push() may be called from any thread (the link thread's tap) and never
//   waits for the disk: it copies the event into a buffer of fixed size and
//   returns; while that buffer is full, events are counted and dropped, and
//   the file says how many, where it happened ("# N events dropped: ...").
// - The writer thread writes what waits, in order, after each push. A file
//   stops at Limits::file bytes with a note saying so; whenever all the
//   folder's recordings together pass Limits::all, the oldest others go (by
//   name, which is their date and time), never the one being written.
// - A write that fails (a full disk) ends the recording: one line for the
//   support log, `on_end` told, no box. So does the size limit.
// - Start() and Stop() belong to one thread (the main thread); Stop() writes
//   what still waits and closes the file. It waits for the writer no longer
//   than Limits::stop_wait: a writer still inside a write then (a disk that
//   does not answer) is left to end alone, with a line for the support log.
//   It owns what it uses (the folder is shared with it, the file and the
//   buffers are its own) and, once left, tells nobody anything more; the
//   process may end while it still waits for the disk.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "link/recording.h"

namespace zx::record {

// One file being written. Write appends and passes it on to the system at
// once (what is written survives the program); false when it was not written.
class RecordingFile {
 public:
  virtual ~RecordingFile() = default;
  virtual bool Write(std::string_view text) = 0;
};

// The folder of the recordings, behind a seam so that tests use a fake one.
class RecordingFolder {
 public:
  struct Entry {
    std::string name;
    std::uint64_t size = 0;
  };
  virtual ~RecordingFolder() = default;
  // The recordings there (files with the recording extension).
  virtual std::vector<Entry> List() = 0;
  // A new file `name`; null when it exists already or cannot be made (the
  // folder is made first when it is missing).
  virtual std::unique_ptr<RecordingFile> Create(const std::string& name) = 0;
  virtual bool Remove(const std::string& name) = 0;
  // Where `name` is, for the support log.
  virtual std::string Where(const std::string& name) = 0;
};

// The folder on disk (made when the first recording starts).
std::unique_ptr<RecordingFolder> DiskFolder(std::filesystem::path path);

struct Limits {
  std::uint64_t file = 100ull * 1024 * 1024;
  std::uint64_t all = 500ull * 1024 * 1024;
  std::size_t buffer = 4096;  // events waiting for the writer
  // Stop()'s wait for the writer: the program's ends (exit, the session's
  // end) follow the link's own bounded wait and must stay within theirs.
  std::chrono::milliseconds stop_wait{250};
};

class Recorder {
 public:
  enum class End { kLimit, kWriteFailed };
  // `now_us`: a steady clock in microseconds. `log`: the support log, any
  // thread. `on_end`: told on the writer thread when a recording ends by
  // itself; the owner then calls Stop() on its own thread.
  Recorder(std::shared_ptr<RecordingFolder> folder, Limits limits, std::function<std::uint64_t()> now_us,
           std::function<void(const std::string&)> log, std::function<void(End)> on_end);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // A new recording into `name` (times from now on); false, with a log line,
  // when the file cannot be made. A recording under way is stopped first.
  bool Start(const std::string& name);
  void Stop();
  // Since Start, and until Stop or the recording's own end.
  bool recording() const;
  const std::string& name() const { return name_; }

  void Push(link::RecordKind kind, const std::uint8_t* bytes, std::size_t n);

 private:
  struct Slot {
    std::uint64_t us;
    link::RecordKind kind;
    std::uint16_t n;
    std::uint8_t bytes[link::kRxBufSize];
  };
  // One recording's writer and everything it touches: shared by the recorder
  // and the writer's thread, so that a writer left behind by Stop() keeps it.
  struct Writer {
    std::shared_ptr<RecordingFolder> folder;
    Limits limits;
    std::function<void(const std::string&)> log;
    std::function<void(End)> on_end;
    std::string name;

    std::atomic<bool> accepting{false};
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<Slot> filling;  // under mutex; never grows past limits.buffer
    std::uint64_t dropped = 0;  // under mutex: since the writer last looked
    bool stopping = false;      // under mutex
    bool done = false;          // under mutex: the thread has nothing more to do
    std::uint64_t start_us = 0;

    // Held while the writer tells the owner (the log, on_end); `left` under
    // it: Stop() gave up waiting, the owner may be gone.
    std::mutex tell;
    bool left = false;

    // The writer thread's own, and Start's before the thread runs.
    std::vector<Slot> draining;
    std::unique_ptr<RecordingFile> file;
    std::uint64_t written = 0;                   // bytes of this recording
    std::vector<RecordingFolder::Entry> others;  // the older recordings, oldest first
    std::uint64_t others_size = 0;

    void Run();
    // Writes `text`, counting it; false (the recording ends) when it fails.
    bool Put(const std::string& text);
    // The oldest others go while all recordings together pass the limit.
    void KeepUnderAll();
    void Ended(End end, const std::string& line);
    // The log line, unless the owner was left.
    void Tell(const std::string& line);
    bool Left();
  };

  std::shared_ptr<RecordingFolder> folder_;
  Limits limits_;
  std::function<std::uint64_t()> now_us_;
  std::function<void(const std::string&)> log_;
  std::function<void(End)> on_end_;

  std::string name_;
  // The recording under way; Push() takes it under current_mutex_, since
  // Start() and Stop() replace it on the main thread.
  std::mutex current_mutex_;
  std::shared_ptr<Writer> current_;
  std::atomic<bool> active_{false};  // a writer is current: Push's check without the lock
  std::thread writer_;
};

}  // namespace zx::record
