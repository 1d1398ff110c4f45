// In-memory platform for native tests: a registry you can seed, damage and
// inspect, and a record of every input event, sleep, mutex call and window
// message to another program.
#pragma once

#include <atomic>
#include <functional>
#include <deque>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zx {

class FakeRegistry {
 public:
  struct Value {
    RegValue::Type type = RegValue::Type::kString;
    std::wstring text;
    bool operator==(const Value&) const = default;
  };
  struct Key {
    std::map<std::wstring, Value> values;
    std::vector<std::wstring> write_order;  // names in the order they were written
  };

  std::map<std::wstring, Key> keys;  // by path under HKEY_CURRENT_USER
  bool refuse_open = false;          // neither open nor create works
  std::wstring refuse_write;         // a value name whose writes and deletes fail
  std::wstring refuse_create;        // a key path that cannot be created
  std::wstring refuse_delete;        // a key path that cannot be deleted
  int opens = 0;                     // keys opened so far
  int open_now = 0;                  // keys opened and not yet closed
};

class FakePlatform : public Platform {
 public:
  // One injected input event or sleep, in the order they happened.
  struct InputEvent {
    enum class Kind { kKey, kMouse, kCursor, kSleep } kind;
    std::uint32_t a = 0;  // key (SendKey): vk; mouse: flags; cursor: x; sleep: ms
    std::uint32_t b = 0;  // key: scan code as sent; cursor: y
    std::uint32_t c = 0;  // key: KEYEVENTF_* flags
    std::uintptr_t d = 0; // key: extra information, always 0
    bool operator==(const InputEvent&) const = default;
  };

  struct Posted {
    std::uint64_t window = 0;
    std::uint32_t msg = 0;
    std::uint64_t wparam = 0;
    std::int64_t lparam = 0;
    bool operator==(const Posted&) const = default;
  };
  struct CopySent {
    std::uint64_t window = 0;
    std::uint64_t from = 0;
    std::string data;
    std::uint32_t timeout_ms = 0;
  };

  FakePlatform();

  // The characters of a US layout's and a Russian layout's character keys
  // (0xBA to 0xC0, 0xDB to 0xDF, 0xE2), as MapVirtualKeyW gives them.
  static std::map<std::uint8_t, wchar_t> UsLayoutCharacters();
  static std::map<std::uint8_t, wchar_t> RussianLayoutCharacters();

  std::unique_ptr<RegistryKey> OpenUserKey(const std::wstring& path) override;
  wchar_t DecimalSeparator() override { return decimal_separator; }
  std::uint16_t UserUILanguage() override { return ui_language; }
  void SendKey(std::uint8_t vk, std::uint16_t scan, std::uint32_t flags) override;
  std::uint16_t ScanCode(std::uint8_t vk) override;
  wchar_t LayoutCharacter(std::uint8_t vk) override;
  bool ForegroundIsElevated() override { return foreground_elevated; }
  std::vector<VisibleProgram> VisiblePrograms() override { return visible_programs; }
  ForegroundProgram ForegroundProcess() override {
    ++foreground_queries;
    return foreground;
  }
  void MouseEvent(std::uint32_t flags) override;
  void SetCursorPos(int x, int y) override;
  std::vector<MonitorRect> Monitors() override { return monitors; }
  void Sleep(std::uint32_t ms) override;
  MutexResult CreateOwnedMutex(const std::string& name) override;
  const d2xx::Functions& Driver() override { return driver; }
  std::string DriverReport() override { return driver_report; }
  void Log(std::string_view line) override;
  // The support log's newest lines, oldest first: at most kKeptLogLines, so a
  // platform that lives through a long fuzzing run holds a bounded log.
  std::vector<std::string> LogLines() const;
  static constexpr std::size_t kKeptLogLines = 1000;
  std::shared_ptr<WaitPort> LinkWait() override { return link_wait; }
  void SetCurrentThreadBelowNormal() override { ++priority_calls; }
  std::filesystem::path DataFolder() override { return data_folder; }
  std::filesystem::path data_folder;  // empty: the user has none
  std::uint32_t RegisterMessage(const std::string& name) override;
  bool PostWindowMessage(std::uint64_t window, std::uint32_t msg, std::uint64_t wparam,
                         std::int64_t lparam) override;
  SendResult SendCopyData(std::uint64_t window, std::uint64_t from, const std::string& data,
                          std::uint32_t timeout_ms) override;
  bool NotifyWhenResponsive(std::uint64_t window, std::function<void()> handled) override;
  bool WindowExists(std::uint64_t window) override { return !gone_windows.count(window); }
  // Recorded in `posted_to_top`.
  bool PostToTopWindow(const std::wstring& window_class, const std::wstring& caption, std::uint32_t msg) override {
    posted_to_top.push_back({window_class, caption, msg});
    return true;
  }
  struct TopPost {
    std::wstring window_class;
    std::wstring caption;
    std::uint32_t msg = 0;
    bool operator==(const TopPost&) const = default;
  };
  std::vector<TopPost> posted_to_top;

  FakeRegistry registry;
  wchar_t decimal_separator = L'.';
  std::uint16_t ui_language = 0x0419;  // the display language: Russian unless a test says otherwise
  std::vector<InputEvent> input;
  std::function<void()> on_sleep;  // runs inside every Sleep, after it is recorded
  // The layout's scan codes by key code, prefix in the high byte. Empty by
  // default: every key then goes with its key code alone.
  std::map<std::uint8_t, std::uint16_t> scan_codes;
  // The layout's characters by key code; a US layout's by default.
  std::map<std::uint8_t, wchar_t> layout_characters = UsLayoutCharacters();
  bool foreground_elevated = false;
  ForegroundProgram foreground;  // no foreground window unless a test says otherwise
  int foreground_queries = 0;
  std::vector<VisibleProgram> visible_programs;
  std::vector<MonitorRect> monitors{{0, 0, 800, 480}};
  d2xx::Functions driver{};  // empty: no driver installed
  std::string driver_report = "driver: FTD2XX.DLL not found";
  std::shared_ptr<WaitPort> link_wait;  // null: the link sleeps
  std::atomic<int> priority_calls{0};  // made on link threads

  // Mutexes by name; a second create of a held name reports 183.
  std::map<std::string, int> mutexes;
  std::vector<std::string> mutex_calls;
  bool mutex_access_denied = false;  // the name is held by a copy we may not open

  // Every registration's name in call order; a name's number is 0xC000 plus
  // the place of its first registration, or 0 (a failed registration) for a
  // name in `refused_registrations`.
  std::vector<std::string> registered;
  std::set<std::string> refused_registrations;
  // The number RegisterMessage gave `name`; 0 when it was never registered.
  std::uint32_t MessageNumber(const std::string& name) const;
  std::vector<Posted> posted;
  std::vector<CopySent> copies;
  // What SendCopyData reports (the send is recorded whatever it reports).
  SendResult send_result = SendResult::kDelivered;
  // Runs inside SendCopyData, as the receiving window's handler would.
  std::function<void(const CopySent&)> on_copy;
  // Pending NotifyWhenResponsive requests: the window and what runs when it answers.
  std::vector<std::pair<std::uint64_t, std::function<void()>>> responsive_waits;
  // Windows that no longer exist; every other number names a window.
  std::set<std::uint64_t> gone_windows;

 private:
  mutable std::mutex log_mutex_;  // the link thread logs too
  std::deque<std::string> log_;

 public:
  // Device arrivals: every window registered, in call order (refused ones
  // too), and how many registrations are still held.
  std::unique_ptr<OwnedHandle> RegisterDeviceArrivals(std::uint64_t window) override {
    struct Held : OwnedHandle {
      explicit Held(int& n) : n_(n) { ++n_; }
      ~Held() override { --n_; }
      int& n_;
    };
    arrival_windows.push_back(window);
    if (refuse_device_arrivals) return nullptr;
    return std::make_unique<Held>(arrival_registrations_held);
  }
  std::vector<std::uint64_t> arrival_windows;
  int arrival_registrations_held = 0;
  bool refuse_device_arrivals = false;

  // Program bindings: every call in order, and what each gives (by default a
  // start the first time a path is asked for, its window brought to the front
  // after that; kFailed with error 2 for a path in `missing_programs`).
  struct BringUp {
    std::wstring path;
    std::wstring arguments;
    bool operator==(const BringUp&) const = default;
  };
  BringUpOutcome BringUpProgram(const std::wstring& path, const std::wstring& arguments) override {
    brought_up.push_back({path, arguments});
    if (missing_programs.count(path)) return {BringUpResult::kFailed, 2};
    return {running_programs.insert(path).second ? BringUpResult::kStarted : BringUpResult::kBroughtToFront, 0};
  }
  std::vector<ProgramChoice> ProgramChoices() override { return program_choices; }
  std::optional<std::wstring> BrowseForProgram(std::uint64_t) override {
    ++browse_calls;
    return browse_result;
  }
  std::vector<ProgramChoice> program_choices;
  std::optional<std::wstring> browse_result;  // nullopt: the user cancels
  int browse_calls = 0;
  std::vector<BringUp> brought_up;
  std::set<std::wstring> running_programs;
  std::set<std::wstring> missing_programs;
};

}  // namespace zx
