/*
 * Turns two menu items and a stored registry choice into calls on a Recorder. A click or the
 * loaded choice leads to StartRecording(), which picks an unused file name and hands it to the
 * recorder; ShowState() then sets the captions and the check mark from the recorder and always_.
 * When a recording ends by itself, the writer thread posts to the main thread, where the old
 * writer is joined and the menu refreshed. alive_ guards those posted calls against a switch
 * already destroyed.
 */
#include "record/record_switch.h"

#include <chrono>
#include <ctime>
#include <set>

namespace zx {

std::string LocalStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  // Gives 19 characters, well within the 32; the time has hyphens because Windows file names
  // cannot hold colons.
  std::strftime(text, sizeof text, "%Y-%m-%d %H-%M-%S", &local);
  return text;
}

namespace {

// A steady clock, so setting the computer's time does not shift the times within a recording.
std::uint64_t SteadyMicros() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// A user without a local application data folder: nothing can be recorded.
class NoFolder : public record::RecordingFolder {
 public:
  std::vector<Entry> List() override { return {}; }
  // Null makes Recorder::Start() return false with a log line, so callers need no case of their
  // own for a missing folder.
  std::unique_ptr<record::RecordingFile> Create(const std::string&) override { return nullptr; }
  bool Remove(const std::string&) override { return false; }
  std::string Where(const std::string& name) override { return name + " (the user has no local data folder)"; }
};

}  // namespace

RecordSwitch::RecordSwitch(fw::Application& app, Platform& platform, Texts& texts,
                           std::unique_ptr<record::RecordingFolder> folder, record::Limits limits)
    : stamp(LocalStamp),
      N4{"N4", texts[TextId::kRecordStart], [this] { N4Click(); }},
      N5{"N5", texts[TextId::kRecordAlways], [this] { N5Click(); }},
      app_(app),
      platform_(platform),
      texts_(texts),
      folder_(std::move(folder)) {
  // Without a data folder there is nowhere to record: never the current one.
  if (!folder_ && !platform.DataFolder().empty())
    folder_ = record::DiskFolder(platform.DataFolder() / kRecordingsFolder);
  if (!folder_) folder_ = std::make_unique<NoFolder>();
  std::weak_ptr<bool> alive = alive_;
  recorder_ = std::make_unique<record::Recorder>(
      folder_, limits, SteadyMicros, [&platform](const std::string& line) { platform.Log(line); },
      // On the writer's thread: the rest is the main thread's.
      [this, alive](record::Recorder::End) {
        app_.Post([this, alive] {
          if (alive.expired()) return;
          // A recording started since then is not the one that ended (its
          // start has already joined the old writer).
          if (!recorder_->recording()) recorder_->Stop();
          ShowState();
        });
      });
  texts_.OnChange([this] { ShowState(); });
}

RecordSwitch::~RecordSwitch() {
  // Before Stop(), so that a call still queued, or posted while Stop() waits, finds the switch
  // gone.
  alive_.reset();
  recorder_->Stop();
}

void RecordSwitch::LoadChoice(const std::wstring& key) {
  key_ = key;
  std::optional<RegValue> value;
  if (auto k = platform_.OpenUserKey(key)) value = k->Read(kRecordValueName);
  always_ = value && value->type != RegValue::Type::kOther && value->text == L"1";
  if (value && !always_ && !(value->type != RegValue::Type::kOther && value->text == L"0"))
    platform_.Log("settings: the value Record is neither \"1\" nor \"0\"; the program does not record at start");
  if (always_) StartRecording();
  ShowState();
}

void RecordSwitch::N4Click() {
  if (recorder_->recording())
    recorder_->Stop();
  else
    StartRecording();
  ShowState();
}

void RecordSwitch::N5Click() {
  const bool always = !always_;
  auto key = platform_.OpenUserKey(key_);
  // The registry comes first: when the write fails always_ stays as it was, and the check mark
  // keeps showing the earlier choice.
  if (!key || !key->WriteString(kRecordValueName, always ? L"1" : L"0")) {
    platform_.Log("settings: the value Record could not be written");
    return;
  }
  always_ = always;
  // Switching the choice off leaves a recording under way running.
  if (always_ && !recorder_->recording()) StartRecording();
  ShowState();
}

void RecordSwitch::Stop() {
  recorder_->Stop();
  ShowState();
}

void RecordSwitch::StartRecording() {
  const std::string base = stamp();
  std::set<std::string> taken;
  for (const auto& entry : folder_->List()) taken.insert(entry.name);
  // Two recordings started within one second get a number.
  std::string name = base + link::kRecordingExtension;
  // With "X" and "X (2)" taken, n goes from 2 to 3 and the name is "X (3)", each with the
  // extension.
  for (int n = 2; taken.count(name) != 0; ++n) name = base + " (" + std::to_string(n) + ")" + link::kRecordingExtension;
  recorder_->Start(name);
}

void RecordSwitch::ShowState() {
  N4.caption = texts_[recorder_->recording() ? TextId::kRecordStop : TextId::kRecordStart];
  N5.caption = texts_[TextId::kRecordAlways];
  N5.checked = always_;
}

}  // namespace zx
