#include "platform/win32/win32_platform.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/win32/link_wait.h"
#include "platform/win32/scoped.h"

namespace zx::win {

namespace {

class Win32Key : public RegistryKey {
 public:
  explicit Win32Key(HKEY key) : key_(key) {}

  std::optional<RegValue> Read(const std::wstring& name) override {
    std::vector<BYTE> data(256);
    DWORD type = 0;
    for (;;) {
      DWORD size = static_cast<DWORD>(data.size());
      LONG rc = RegQueryValueExW(key_.get(), name.c_str(), nullptr, &type, data.data(), &size);
      if (rc == ERROR_MORE_DATA) {
        // The value may grow between two calls; ask again with what it says now.
        data.resize(static_cast<size_t>(size) + 2);
        continue;
      }
      if (rc != ERROR_SUCCESS) return std::nullopt;
      RegValue value;
      if (type == REG_SZ || type == REG_EXPAND_SZ) {
        value.type = type == REG_SZ ? RegValue::Type::kString : RegValue::Type::kExpandString;
        value.text = RegistryText(data.data(), size);
      } else {
        value.type = RegValue::Type::kOther;
      }
      return value;
    }
  }

  bool WriteString(const std::wstring& name, const std::wstring& text) override {
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key_.get(), name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()), bytes) == ERROR_SUCCESS;
  }

  bool DeleteValue(const std::wstring& name) override {
    const LONG rc = RegDeleteValueW(key_.get(), name.c_str());
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
  }

  std::unique_ptr<RegistryKey> OpenSubkey(const std::wstring& name, Open how) override {
    HKEY key = nullptr;
    const LONG rc = how == Open::kCreate
                        ? RegCreateKeyExW(key_.get(), name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          KEY_ALL_ACCESS, nullptr, &key, nullptr)
                        : RegOpenKeyExW(key_.get(), name.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (rc != ERROR_SUCCESS || !key) return nullptr;
    return std::make_unique<Win32Key>(key);
  }

  std::vector<std::wstring> SubkeyNames() override {
    std::vector<std::wstring> names;
    // A key name has at most 255 characters.
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
      DWORD size = 256;
      const LONG rc = RegEnumKeyExW(key_.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_MORE_DATA) continue;
      if (rc != ERROR_SUCCESS) break;
      names.emplace_back(name, size);
    }
    return names;
  }

  bool DeleteSubkey(const std::wstring& name) override {
    const LONG rc = RegDeleteTreeW(key_.get(), name.c_str());
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
  }

 private:
  ScopedKey key_;
};

class Win32OwnedHandle : public OwnedHandle {
 public:
  explicit Win32OwnedHandle(HANDLE h) : handle_(h) {}

 private:
  ScopedHandle handle_;
};

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM param) {
  auto* list = reinterpret_cast<std::vector<MonitorRect>*>(param);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(monitor, &info)) {
    const RECT& r = info.rcMonitor;
    list->push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
  }
  return TRUE;
}

template <typename Fn>
Fn ProcAs(HMODULE module, const char* name) {
  // Through void(*)() so the compiler accepts the change of signature.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

constexpr wchar_t kDriverDll[] = L"FTD2XX.DLL";
constexpr wchar_t kLogFolder[] = L"Zarvex Interface";
constexpr wchar_t kLogName[] = L"zarvex.log";

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
  return out;
}

std::filesystem::path ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return std::filesystem::path(path).parent_path();
    }
    path.resize(path.size() * 2);
  }
}

std::filesystem::path SystemFolder() {
  wchar_t buffer[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::filesystem::path(buffer) : std::filesystem::path();
}

std::string ModulePath(HMODULE module) {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(module, buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? Utf8(buffer) : Utf8(kDriverDll);
}

// Only the two trusted folders. Where the search flags are unknown (a system
// without the safe search update) the same two folders are tried by full path.
HMODULE LoadFromTrustedFolders(const wchar_t* name, DWORD* error) {
  HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  *error = module ? 0 : GetLastError();
  if (module || *error != ERROR_INVALID_PARAMETER) return module;
  for (const auto& folder : {ProgramFolder(), SystemFolder()}) {
    if (folder.empty()) continue;
    const std::filesystem::path file = folder / name;
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    module = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    *error = module ? 0 : GetLastError();
    return module;
  }
  *error = ERROR_MOD_NOT_FOUND;
  return nullptr;
}

bool InTrustedFolder(const wchar_t* name) {
  for (const auto& folder : {ProgramFolder(), SystemFolder()}) {
    if (!folder.empty() && GetFileAttributesW((folder / name).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  }
  return false;
}

std::string LoadFailure(DWORD error) {
  const std::string code = " (error " + std::to_string(error) + ")";
  if (error == ERROR_MOD_NOT_FOUND && !InTrustedFolder(kDriverDll))
    return "driver: FTD2XX.DLL not found in the program's folder or the system folder";
  if (error == ERROR_BAD_EXE_FORMAT)
    return "driver: FTD2XX.DLL is not a valid 64-bit DLL" + code + "; running as without an adapter";
  if (error == ERROR_MOD_NOT_FOUND)
    return "driver: FTD2XX.DLL needs a DLL that is missing" + code + "; running as without an adapter";
  return "driver: FTD2XX.DLL could not be loaded" + code + "; running as without an adapter";
}

}  // namespace

void RestrictDllSearch() {
  // Resolved at run time: systems without the safe search update lack it. The
  // legacy search still loses the current directory through SetDllDirectoryW.
  // The system folder alone: what the system's own DLLs load by name later
  // (the common controls load UxTheme.dll when they first draw) must not be
  // found beside the program. The driver names its two folders itself.
  using SetDefault = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto set_default = kernel ? ProcAs<SetDefault>(kernel, "SetDefaultDllDirectories") : nullptr;
  if (set_default) set_default(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryW(L"");
}

Win32Platform::Win32Platform() {
  wchar_t folder[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) {
    data_folder_ = std::filesystem::path(folder) / kLogFolder;
    log_ = std::make_unique<LogFile>(data_folder_ / kLogName, kLogLimit);
  }
  // Before the first touch report, which would otherwise pay for it.
  ForgetMonitors();
}

std::wstring RegistryText(const BYTE* data, DWORD size) {
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * sizeof(wchar_t));
  const size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) text.resize(nul);
  return text;
}

std::unique_ptr<RegistryKey> Win32Platform::OpenUserKey(const std::wstring& path) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS || !key) return nullptr;
  return std::make_unique<Win32Key>(key);
}

wchar_t Win32Platform::DecimalSeparator() {
  wchar_t buffer[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) <= 0 || buffer[0] == L'\0') {
    return L'.';
  }
  return buffer[0];
}

std::uint16_t Win32Platform::UserUILanguage() { return GetUserDefaultUILanguage(); }

void Win32Platform::SendKey(std::uint8_t vk, std::uint16_t scan, std::uint32_t flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.wScan = scan;
  input.ki.dwFlags = flags;
  SendInput(1, &input, sizeof input);
}

namespace {

// The layout that turns the keyboard's input into characters: the one of the
// thread whose window has the input, ours when no window has it.
HKL InputLayout() {
  HWND foreground = GetForegroundWindow();
  return GetKeyboardLayout(foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0);
}

}  // namespace

std::uint16_t Win32Platform::ScanCode(std::uint8_t vk) {
  return static_cast<std::uint16_t>(MapVirtualKeyExW(vk, MAPVK_VK_TO_VSC_EX, InputLayout()) & 0xFFFF);
}

wchar_t Win32Platform::LayoutCharacter(std::uint8_t vk) {
  // A dead key comes with its top bit set; its accent is still its character.
  return static_cast<wchar_t>(MapVirtualKeyExW(vk, MAPVK_VK_TO_CHAR, InputLayout()) & 0xFFFF);
}

namespace {

enum class Integrity { kKnown, kDenied, kUnknown };

// The file name alone of a process's executable.
bool ExeFileName(HANDLE process, std::wstring* name) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(path.size());
    if (QueryFullProcessImageNameW(process, 0, path.data(), &size)) {
      path.resize(size);
      *name = path.substr(path.find_last_of(L"\\/") + 1);
      return true;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= 32768) return false;
    path.resize(path.size() * 2);
  }
}

// The integrity level of a process's token: the last sub-authority of its
// mandatory label's SID (0x2000 medium, 0x3000 high, ...).
Integrity IntegrityOf(HANDLE process, DWORD* level) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &raw))
    return GetLastError() == ERROR_ACCESS_DENIED ? Integrity::kDenied : Integrity::kUnknown;
  ScopedHandle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenIntegrityLevel, nullptr, 0, &size);
  if (size == 0) return Integrity::kUnknown;
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token.get(), TokenIntegrityLevel, buffer.data(), size, &size)) return Integrity::kUnknown;
  const auto* label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data());
  const UCHAR count = *GetSidSubAuthorityCount(label->Label.Sid);
  if (count == 0) return Integrity::kUnknown;
  *level = *GetSidSubAuthority(label->Label.Sid, count - 1);
  return Integrity::kKnown;
}

}  // namespace

bool Win32Platform::ForegroundIsElevated() {
  return ForegroundProcess().state == ForegroundProgram::State::kElevated;
}

ForegroundProgram Win32Platform::ForegroundProcess() {
  // Asked at every button press (twice: for the profile and for the rights)
  // and every touch, so the answer for the window in front is kept until
  // another comes there, and the same window costs one call to the system. A
  // window's handle is its own while it exists; the process's handle is held,
  // so that its id cannot pass to a new process while we keep its answer.
  HWND foreground = GetForegroundWindow();
  if (!foreground) return {};
  if (foreground == front_.window && front_.pid != 0) return front_.program;
  DWORD pid = 0;
  if (!GetWindowThreadProcessId(foreground, &pid)) return {};
  if (pid == front_.pid && front_.process) {
    front_.window = foreground;
    return front_.program;
  }
  front_ = {};
  front_.pid = pid;
  front_.window = foreground;
  front_.program.state = ForegroundProgram::State::kUnknown;
  if (own_integrity_ == 0 && IntegrityOf(GetCurrentProcess(), &own_integrity_) != Integrity::kKnown)
    own_integrity_ = 0;
  const bool ours = pid == GetCurrentProcessId();
  HANDLE raw = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!raw) {
    // A process that does not even let us look at it runs with more rights than ours.
    if (!ours && own_integrity_ != 0 && GetLastError() == ERROR_ACCESS_DENIED)
      front_.program.state = ForegroundProgram::State::kElevated;
    return front_.program;
  }
  front_.process = ScopedHandle(raw);
  if (!ours && own_integrity_ != 0) {
    DWORD level = 0;
    switch (IntegrityOf(raw, &level)) {
      // An elevated process's token is closed to a program that is not.
      case Integrity::kDenied: front_.program.state = ForegroundProgram::State::kElevated; break;
      case Integrity::kKnown:
        if (level > own_integrity_) front_.program.state = ForegroundProgram::State::kElevated;
        break;
      case Integrity::kUnknown: break;
    }
    if (front_.program.state == ForegroundProgram::State::kElevated) return front_.program;
  }
  if (ExeFileName(raw, &front_.program.exe)) front_.program.state = ForegroundProgram::State::kNamed;
  return front_.program;
}

namespace {

struct VisibleSearch {
  DWORD own_pid;
  std::vector<Platform::VisibleProgram> found;
};

// A window the user sees and switches to: visible, unowned, not a tool
// window, with a caption.
BOOL CALLBACK AddVisibleProgram(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<VisibleSearch*>(param);
  if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER) != nullptr) return TRUE;
  if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) return TRUE;
  wchar_t title[256] = {};
  if (GetWindowTextW(window, title, 256) <= 0) return TRUE;
  DWORD pid = 0;
  if (!GetWindowThreadProcessId(window, &pid) || pid == search->own_pid) return TRUE;
  HANDLE raw = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!raw) return TRUE;
  ScopedHandle process(raw);
  Platform::VisibleProgram program;
  if (!ExeFileName(raw, &program.exe)) return TRUE;
  for (const auto& known : search->found) {
    if (CompareStringOrdinal(known.exe.c_str(), -1, program.exe.c_str(), -1, TRUE) == CSTR_EQUAL) return TRUE;
  }
  program.title = title;
  // The class's icon: asking the window itself could wait on a hung program.
  HICON icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
  if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
  program.icon = reinterpret_cast<std::uint64_t>(icon);
  search->found.push_back(std::move(program));
  return TRUE;
}

}  // namespace

std::vector<Platform::VisibleProgram> Win32Platform::VisiblePrograms() {
  VisibleSearch search{GetCurrentProcessId(), {}};
  EnumWindows(AddVisibleProgram, reinterpret_cast<LPARAM>(&search));
  return std::move(search.found);
}

void Win32Platform::MouseEvent(std::uint32_t flags) { mouse_event(flags, 0, 0, 0, 0); }

void Win32Platform::SetCursorPos(int x, int y) { ::SetCursorPos(x, y); }

void Win32Platform::ForgetMonitors() {
  monitors_.clear();
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors_));
}

std::vector<MonitorRect> Win32Platform::Monitors() {
  if (monitors_.empty()) EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors_));
  return monitors_;
}

void Win32Platform::Sleep(std::uint32_t ms) { ::Sleep(ms); }

MutexResult Win32Platform::CreateOwnedMutex(const std::string& name) {
  HANDLE h = CreateMutexA(nullptr, TRUE, name.c_str());
  MutexResult result;
  result.last_error = GetLastError();
  if (h) result.handle = std::make_unique<Win32OwnedHandle>(h);
  return result;
}

HWND WindowOf(std::uint64_t handle) {
  return reinterpret_cast<HWND>(static_cast<LONG_PTR>(static_cast<std::int32_t>(handle & 0xFFFFFFFFu)));
}

namespace {
// A handle that another program gave us names one window, or none. The null
// handle would make a post land in our own thread's queue, and the broadcast
// handle would carry the message to every top-level window on the desktop.
bool NamesOneWindow(HWND window) { return window != nullptr && window != HWND_BROADCAST; }
}  // namespace

std::uint32_t Win32Platform::RegisterMessage(const std::string& name) {
  return RegisterWindowMessageA(name.c_str());
}

bool Win32Platform::PostWindowMessage(std::uint64_t window, std::uint32_t msg, std::uint64_t wparam,
                                      std::int64_t lparam) {
  if (!NamesOneWindow(WindowOf(window))) return false;
  return PostMessageA(WindowOf(window), msg, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam)) != 0;
}

SendResult Win32Platform::SendCopyData(std::uint64_t window, std::uint64_t from, const std::string& data,
                                       std::uint32_t timeout_ms) {
  if (!NamesOneWindow(WindowOf(window))) return SendResult::kFailed;
  COPYDATASTRUCT block{};
  block.dwData = 0;
  block.cbData = static_cast<DWORD>(data.size());
  block.lpData = const_cast<char*>(data.data());
  DWORD_PTR answer = 0;
  // Not SMTO_BLOCK: while this thread waits it still handles what is sent to
  // it, so a client that answers with a text of its own inside its handler
  // does not deadlock against us.
  SetLastError(0);
  const LRESULT sent = SendMessageTimeoutA(WindowOf(window), WM_COPYDATA, static_cast<WPARAM>(from),
                                           reinterpret_cast<LPARAM>(&block), SMTO_NORMAL | SMTO_ABORTIFHUNG,
                                           timeout_ms, &answer);
  if (sent != 0) return SendResult::kDelivered;
  const DWORD error = GetLastError();
  // A hung thread is reported as a failure without an error code.
  if (error == ERROR_TIMEOUT || (error == 0 && IsWindow(WindowOf(window)))) return SendResult::kTimedOut;
  return SendResult::kFailed;
}

namespace {
void CALLBACK RespondedCallback(HWND, UINT, ULONG_PTR data, LRESULT) {
  std::unique_ptr<std::function<void()>> handled(reinterpret_cast<std::function<void()>*>(data));
  (*handled)();
}
}  // namespace

bool Win32Platform::NotifyWhenResponsive(std::uint64_t window, std::function<void()> handled) {
  if (!NamesOneWindow(WindowOf(window))) return false;
  auto owned = std::make_unique<std::function<void()>>(std::move(handled));
  if (!SendMessageCallbackA(WindowOf(window), WM_NULL, 0, 0, RespondedCallback,
                            reinterpret_cast<ULONG_PTR>(owned.get()))) {
    return false;
  }
  // Freed by the callback; kept for the life of the process if the window never answers.
  static_cast<void>(owned.release());
  return true;
}

bool Win32Platform::WindowExists(std::uint64_t window) {
  return NamesOneWindow(WindowOf(window)) && IsWindow(WindowOf(window));
}

bool Win32Platform::PostToTopWindow(const std::wstring& window_class, const std::wstring& caption,
                                    std::uint32_t msg) {
  // Another process's window: ours has the same class and caption.
  HWND window = nullptr;
  DWORD pid = 0;
  while ((window = FindWindowExW(nullptr, window, window_class.c_str(), caption.c_str())) != nullptr) {
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId()) break;
  }
  if (!window) return false;
  AllowSetForegroundWindow(pid);
  return PostMessageW(window, msg, 0, 0) != 0;
}

const d2xx::Functions& Win32Platform::Driver() {
  if (driver_loaded_) return driver_;
  driver_loaded_ = true;
  // A FTD2XX.DLL planted in the current directory or a folder on PATH must
  // never run in this process. Kept loaded for good: a link thread that the end
  // of the program left inside a driver call runs the DLL's code until the
  // process is gone.
  DWORD error = 0;
  HMODULE module = LoadFromTrustedFolders(kDriverDll, &error);
  if (!module) {
    driver_report_ = LoadFailure(error);
    return driver_;
  }
  std::string missing;
#define ZX_D2XX_LOAD(name, params)                                         \
  driver_.name = ProcAs<d2xx::name##_fn>(module, #name);                   \
  if (!driver_.name) missing += missing.empty() ? #name : ", " #name;
  ZX_D2XX_API_LIST(ZX_D2XX_LOAD)
#undef ZX_D2XX_LOAD
  // The optional ones may be absent from an older driver; the link does without.
#define ZX_D2XX_LOAD(name, params) driver_.name = ProcAs<d2xx::name##_fn>(module, #name);
  ZX_D2XX_OPTIONAL_LIST(ZX_D2XX_LOAD)
#undef ZX_D2XX_LOAD
  const std::string path = ModulePath(module);
  if (!missing.empty()) {
    // Nothing of an incomplete driver is ever called, so it can go again.
    driver_ = {};
    FreeLibrary(module);
    driver_report_ = "driver: " + path + " lacks " + missing + "; running as without an adapter";
    return driver_;
  }
  driver_report_ = "driver: loaded " + path;
  return driver_;
}

std::string Win32Platform::DriverReport() {
  Driver();
  return driver_report_;
}

void Win32Platform::Log(std::string_view line) {
  if (!log_) return;
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char stamp[32];
  std::snprintf(stamp, sizeof(stamp), "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond, t.wMilliseconds);
  log_->Append(stamp, line);
}

std::shared_ptr<WaitPort> Win32Platform::LinkWait() { return MakeLinkWait(); }

void Win32Platform::SetCurrentThreadBelowNormal() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace zx::win
