// The drive recording as the user switches it: two items for the tray menu
// (reachable by touch, in the interface's language) and the stored choice to
// record at every start.
//
//   N4  "Записать поездку" / "Остановить запись": starts a new recording, or
//       stops the one under way
//   N5  "Записывать при каждом запуске" (checked while chosen): writes the
//       settings value Record = "1" (and starts a recording when none runs),
//       or "0"
//
// Without Record = "1" the program starts without recording. Files go to
// Recordings\ in the program's data folder, one per recording, named by the
// local date and time. A recording that ends by itself (its size limit, a
// full disk) leaves a line in the support log, never a box; the menu then
// offers to start again.
//
// Tap() may be called from any thread (the link's); everything else belongs
// to the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/texts.h"
#include "framework/forms.h"
#include "link/recording.h"
#include "platform/platform.h"
#include "record/recorder.h"

namespace zx {

constexpr wchar_t kRecordValueName[] = L"Record";  // not translated: a registry value's name
constexpr char kRecordingsFolder[] = "Recordings";

class RecordSwitch {
 public:
  // `folder` null: the recordings folder of the platform's data folder.
  RecordSwitch(fw::Application& app, Platform& platform, Texts& texts,
               std::unique_ptr<record::RecordingFolder> folder = nullptr, record::Limits limits = {});
  ~RecordSwitch();

  // The stored choice under `key`; records from now on when it is "1".
  void LoadChoice(const std::wstring& key);
  void N4Click();
  void N5Click();
  // The end of the program: what waits is written and the file closed.
  void Stop();
  void Tap(link::RecordKind kind, const std::uint8_t* bytes, std::size_t n) { recorder_->Push(kind, bytes, n); }

  bool recording() const { return recorder_->recording(); }
  bool always() const { return always_; }
  // The file being written (or last written), without its folder.
  const std::string& file_name() const { return recorder_->name(); }
  // The local date and time for a new file's name; tests set it.
  std::function<std::string()> stamp;

  fw::MenuItem N4;
  fw::MenuItem N5;

 private:
  void StartRecording();
  void ShowState();

  fw::Application& app_;
  Platform& platform_;
  Texts& texts_;
  std::wstring key_;
  bool always_ = false;
  std::shared_ptr<record::RecordingFolder> folder_;  // shared with a writer left behind
  std::unique_ptr<record::Recorder> recorder_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// "2027-01-02 23-45-10": the local date and time as a file's name may hold it.
std::string LocalStamp();

}  // namespace zx
