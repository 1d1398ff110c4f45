// In-memory platform for native tests: a registry you can seed, damage and
// inspect, and a record of every input event, sleep, mutex call and window
// message to another program.
#pragma once

#include <atomic>
#include <deque>
#include <map>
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
  std::wstring refuse_write;         // a value name whose writes fail
  int opens = 0;                     // keys opened so far
  int open_now = 0;                  // keys opened and not yet closed
};

class FakePlatform : public Platform {
 public:
  // One injected input event or sleep, in the order they happened.
  struct InputEvent {
    enum class Kind { kKey, kMouse, kCursor, kSleep } kind;
    std::uint32_t a = 0;  // key: vk; mouse: flags; cursor: x; sleep: ms
    std::uint32_t b = 0;  // key: scan; cursor: y
    std::uint32_t c = 0;  // key: flags
    std::uintptr_t d = 0; // key: extra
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

  std::unique_ptr<RegistryKey> OpenUserKey(const std::wstring& path) override;
  wchar_t DecimalSeparator() override { return decimal_separator; }
  void KeybdEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags, std::uintptr_t extra) override;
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
  std::uint32_t RegisterMessage(const std::string& name) override;
  bool PostWindowMessage(std::uint64_t window, std::uint32_t msg, std::uint64_t wparam,
                         std::int64_t lparam) override;
  SendResult SendCopyData(std::uint64_t window, std::uint64_t from, const std::string& data,
                          std::uint32_t timeout_ms) override;
  bool NotifyWhenResponsive(std::uint64_t window, std::function<void()> handled) override;

  FakeRegistry registry;
  wchar_t decimal_separator = L'.';
  std::vector<InputEvent> input;
  std::vector<MonitorRect> monitors{{0, 0, 800, 480}};
  d2xx::Functions driver{};  // empty: no driver installed
  std::string driver_report = "driver: FTD2XX.DLL not found";
  std::shared_ptr<WaitPort> link_wait;  // null: the link sleeps
  std::atomic<int> priority_calls{0};  // made on link threads

  // Mutexes by name; a second create of a held name reports 183.
  std::map<std::string, int> mutexes;
  std::vector<std::string> mutex_calls;

  // Every registration's name in call order; a name's number is 0xC000 plus
  // the place of its first registration.
  std::vector<std::string> registered;
  std::vector<Posted> posted;
  std::vector<CopySent> copies;
  // What SendCopyData reports (the send is recorded whatever it reports).
  SendResult send_result = SendResult::kDelivered;
  // Runs inside SendCopyData, as the receiving window's handler would.
  std::function<void(const CopySent&)> on_copy;
  // Pending NotifyWhenResponsive requests: the window and what runs when it answers.
  std::vector<std::pair<std::uint64_t, std::function<void()>>> responsive_waits;

 private:
  mutable std::mutex log_mutex_;  // the link thread logs too
  std::deque<std::string> log_;
};

}  // namespace zx
