// What recording costs the link thread: one Push of a frame into the
// recorder's buffer while its writer thread formats and writes the lines (to
// a file that keeps nothing), and the writer's own formatting of a line.
#include <benchmark/benchmark.h>

#include <chrono>

#include "link/recording.h"
#include "record/recorder.h"

namespace {

class NullFile : public zx::record::RecordingFile {
 public:
  bool Write(std::string_view) override { return true; }
};

class NullFolder : public zx::record::RecordingFolder {
 public:
  std::vector<Entry> List() override { return {}; }
  std::unique_ptr<zx::record::RecordingFile> Create(const std::string&) override {
    return std::make_unique<NullFile>();
  }
  bool Remove(const std::string&) override { return true; }
  std::string Where(const std::string& name) override { return name; }
};

std::uint64_t Micros() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

void BM_RecorderPush(benchmark::State& state) {
  auto folder = std::make_shared<NullFolder>();
  zx::record::Recorder recorder(folder, {}, Micros, nullptr, nullptr);
  recorder.Start("bench.zxrec");
  const std::uint8_t touch[] = {0xA0, 0x64, 0x64, 0x98};
  for (auto _ : state) recorder.Push(zx::link::RecordKind::kRx, touch, sizeof touch);
  recorder.Stop();
}
BENCHMARK(BM_RecorderPush);

void BM_RecorderPushIdle(benchmark::State& state) {
  auto folder = std::make_shared<NullFolder>();
  zx::record::Recorder recorder(folder, {}, Micros, nullptr, nullptr);
  const std::uint8_t touch[] = {0xA0, 0x64, 0x64, 0x98};
  // Not recording: what every frame pays for the tap.
  for (auto _ : state) recorder.Push(zx::link::RecordKind::kRx, touch, sizeof touch);
}
BENCHMARK(BM_RecorderPushIdle);

void BM_FormatRecordedLine(benchmark::State& state) {
  const std::uint8_t version[] = {0xAF, 0x01, 0x05, 0x43, 0x08};
  for (auto _ : state) benchmark::DoNotOptimize(zx::link::FormatRecordedLine(123456789, zx::link::RecordKind::kRx, version, sizeof version));
}
BENCHMARK(BM_FormatRecordedLine);

}  // namespace
