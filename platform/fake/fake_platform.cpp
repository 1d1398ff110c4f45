#include "platform/fake/fake_platform.h"

#include <algorithm>

namespace zx {

namespace {

class FakeKey : public RegistryKey {
 public:
  FakeKey(FakeRegistry& registry, std::wstring path)
      : registry_(registry), path_(std::move(path)), key_(registry.keys[path_]) {
    ++registry_.opens;
    ++registry_.open_now;
  }
  ~FakeKey() override { --registry_.open_now; }

  std::optional<RegValue> Read(const std::wstring& name) override {
    auto it = key_.values.find(name);
    if (it == key_.values.end()) return std::nullopt;
    return RegValue{it->second.type, it->second.text};
  }

  bool WriteString(const std::wstring& name, const std::wstring& text) override {
    if (name == registry_.refuse_write) return false;
    key_.values[name] = {RegValue::Type::kString, text};
    key_.write_order.push_back(name);
    return true;
  }

  bool DeleteValue(const std::wstring& name) override {
    if (name == registry_.refuse_write) return false;
    key_.values.erase(name);
    return true;
  }

  std::unique_ptr<RegistryKey> OpenSubkey(const std::wstring& name, Open how) override {
    const std::wstring path = path_ + L"\\" + name;
    // A key seeded below it makes it exist, as in the registry.
    bool exists = false;
    for (auto it = registry_.keys.lower_bound(path); !exists && it != registry_.keys.end(); ++it) {
      if (it->first.compare(0, path.size(), path) != 0) break;
      exists = it->first.size() == path.size() || it->first[path.size()] == L'\\';
    }
    if (how == Open::kExisting && !exists) return nullptr;
    if (how == Open::kCreate && registry_.refuse_create == path) return nullptr;
    return std::make_unique<FakeKey>(registry_, path);
  }

  std::vector<std::wstring> SubkeyNames() override {
    std::vector<std::wstring> names;
    const std::wstring prefix = path_ + L"\\";
    for (auto it = registry_.keys.lower_bound(prefix); it != registry_.keys.end(); ++it) {
      if (it->first.compare(0, prefix.size(), prefix) != 0) break;
      std::wstring name = it->first.substr(prefix.size());
      name = name.substr(0, name.find(L'\\'));
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
  }

  bool DeleteSubkey(const std::wstring& name) override {
    const std::wstring path = path_ + L"\\" + name;
    if (registry_.refuse_delete == path) return false;
    for (auto it = registry_.keys.begin(); it != registry_.keys.end();) {
      const bool below = it->first == path || it->first.compare(0, path.size() + 1, path + L"\\") == 0;
      it = below ? registry_.keys.erase(it) : std::next(it);
    }
    return true;
  }

 private:
  FakeRegistry& registry_;
  std::wstring path_;
  FakeRegistry::Key& key_;
};

class FakeMutexHandle : public OwnedHandle {
 public:
  FakeMutexHandle(std::map<std::string, int>& mutexes, std::string name)
      : mutexes_(mutexes), name_(std::move(name)) {
    ++mutexes_[name_];
  }
  ~FakeMutexHandle() override {
    if (--mutexes_[name_] == 0) mutexes_.erase(name_);
  }

 private:
  std::map<std::string, int>& mutexes_;
  std::string name_;
};

}  // namespace

FakePlatform::FakePlatform() = default;

void FakePlatform::Log(std::string_view line) {
  std::lock_guard<std::mutex> lock(log_mutex_);
  if (log_.size() == kKeptLogLines) log_.pop_front();
  log_.emplace_back(line);
}

std::vector<std::string> FakePlatform::LogLines() const {
  std::lock_guard<std::mutex> lock(log_mutex_);
  return {log_.begin(), log_.end()};
}

std::unique_ptr<RegistryKey> FakePlatform::OpenUserKey(const std::wstring& path) {
  if (registry.refuse_open) return nullptr;
  return std::make_unique<FakeKey>(registry, path);
}

void FakePlatform::SendKey(std::uint8_t vk, std::uint16_t scan, std::uint32_t flags) {
  input.push_back({InputEvent::Kind::kKey, vk, scan, flags, 0});
}

std::uint16_t FakePlatform::ScanCode(std::uint8_t vk) {
  auto it = scan_codes.find(vk);
  return it == scan_codes.end() ? 0 : it->second;
}

wchar_t FakePlatform::LayoutCharacter(std::uint8_t vk) {
  auto it = layout_characters.find(vk);
  return it == layout_characters.end() ? 0 : it->second;
}

std::map<std::uint8_t, wchar_t> FakePlatform::UsLayoutCharacters() {
  // 0xDF gives nothing on a US layout.
  return {{0xBA, L';'}, {0xBB, L'='}, {0xBC, L','}, {0xBD, L'-'}, {0xBE, L'.'}, {0xBF, L'/'},
          {0xC0, L'`'}, {0xDB, L'['}, {0xDC, L'\\'}, {0xDD, L']'}, {0xDE, L'\''}, {0xE2, L'\\'}};
}

std::map<std::uint8_t, wchar_t> FakePlatform::RussianLayoutCharacters() {
  // Small letters, as the key gives them without Shift: the names' capitals
  // come from the naming.
  return {{0xBA, L'ж'}, {0xBB, L'='}, {0xBC, L'б'}, {0xBD, L'-'}, {0xBE, L'ю'}, {0xBF, L'.'},
          {0xC0, L'ё'}, {0xDB, L'х'}, {0xDC, L'\\'}, {0xDD, L'ъ'}, {0xDE, L'э'}, {0xE2, L'\\'}};
}

void FakePlatform::MouseEvent(std::uint32_t flags) {
  input.push_back({InputEvent::Kind::kMouse, flags});
}

void FakePlatform::SetCursorPos(int x, int y) {
  input.push_back({InputEvent::Kind::kCursor, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)});
}

void FakePlatform::Sleep(std::uint32_t ms) {
  input.push_back({InputEvent::Kind::kSleep, ms});
  if (on_sleep) on_sleep();
}

MutexResult FakePlatform::CreateOwnedMutex(const std::string& name) {
  mutex_calls.push_back(name);
  MutexResult result;
  if (mutex_access_denied) {
    result.last_error = kErrorAccessDenied;  // and no handle, as the system gives
    return result;
  }
  result.last_error = mutexes.count(name) ? kErrorAlreadyExists : 0;
  result.handle = std::make_unique<FakeMutexHandle>(mutexes, name);
  return result;
}

std::uint32_t FakePlatform::RegisterMessage(const std::string& name) {
  registered.push_back(name);
  for (std::size_t i = 0;; ++i) {
    if (registered[i] == name) return 0xC000 + static_cast<std::uint32_t>(i);
  }
}

bool FakePlatform::PostWindowMessage(std::uint64_t window, std::uint32_t msg, std::uint64_t wparam,
                                     std::int64_t lparam) {
  posted.push_back({window, msg, wparam, lparam});
  return true;
}

SendResult FakePlatform::SendCopyData(std::uint64_t window, std::uint64_t from, const std::string& data,
                                      std::uint32_t timeout_ms) {
  copies.push_back({window, from, data, timeout_ms});
  if (on_copy) on_copy(copies.back());
  return send_result;
}

bool FakePlatform::NotifyWhenResponsive(std::uint64_t window, std::function<void()> handled) {
  responsive_waits.emplace_back(window, std::move(handled));
  return true;
}

}  // namespace zx
