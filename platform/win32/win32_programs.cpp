// Program bindings: a program's window brought to the front, or the program
// started.
//
// A window is the program's when its process runs the same file (full paths
// compared without regard to case). The first such top-level window in the
// z-order, which is the one the user used last, comes to the front.
//
// Windows lets a background program take the foreground only in a few cases,
// one of them being that it gave the last input; an empty mouse input (no
// movement, no button) makes us that program, at no cost to anyone. The same
// lets the program we start come up in front.
//
// The program runs as the user, never with more rights than the user's own
// session gives: when we ourselves run elevated, it is started with the
// shell's token (the desktop's process runs unelevated as the logged-on
// user), or where there is no shell with our token made an ordinary user's,
// and fails rather than inherit our rights.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/scoped.h"
#include "platform/win32/win32_platform.h"

namespace zx::win {

namespace {

bool HasFolder(const std::wstring& path) { return path.find_first_of(L"\\/:") != std::wstring::npos; }

// The program's full path; empty when there is no such file.
std::wstring ResolvedPath(const std::wstring& path) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD n = 0;
    if (HasFolder(path)) {
      n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    } else {
      // The current folder after the system's folders and PATH: a file that
      // happens to lie where we were started from must not stand in for a
      // program of the system's.
      SetSearchPathMode(BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT);
      n = SearchPathW(nullptr, path.c_str(), L".exe", static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    }
    if (n == 0) return L"";
    if (n < buffer.size()) {
      std::wstring full(buffer.data(), n);
      const DWORD attributes = GetFileAttributesW(full.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return L"";
      return full;
    }
    buffer.resize(n + 1);
  }
  return L"";
}

std::wstring ImageOf(DWORD pid) {
  ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return L"";
  std::vector<wchar_t> buffer(32768);
  DWORD size = static_cast<DWORD>(buffer.size());
  if (!QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &size)) return L"";
  return std::wstring(buffer.data(), size);
}

struct WindowSearch {
  std::wstring path;
  DWORD own_pid = 0;
  DWORD last_pid = 0;  // the process last asked about, and its answer
  bool last_match = false;
  HWND found = nullptr;
};

BOOL CALLBACK LookAtWindow(HWND hwnd, LPARAM lparam) {
  auto& search = *reinterpret_cast<WindowSearch*>(lparam);
  // A program's own windows: shown (or minimised), not owned by another.
  if (!IsWindowVisible(hwnd) || GetWindow(hwnd, GW_OWNER) != nullptr) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == 0 || pid == search.own_pid) return TRUE;
  if (pid != search.last_pid) {
    search.last_pid = pid;
    const std::wstring image = ImageOf(pid);
    search.last_match = !image.empty() && CompareStringOrdinal(image.c_str(), -1, search.path.c_str(), -1, TRUE) == CSTR_EQUAL;
  }
  if (!search.last_match) return TRUE;
  search.found = hwnd;
  return FALSE;
}

// Makes us the program that gave the last input, which may take the foreground.
void TakeLastInput() {
  INPUT input{};
  input.type = INPUT_MOUSE;
  SendInput(1, &input, sizeof(input));
}

bool RunsElevated() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  ScopedHandle token(raw);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  return GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof(elevation), &size) &&
         elevation.TokenIsElevated != 0;
}

// The shell's token, as a primary token to start a program with; null when
// there is no shell or it cannot be had.
ScopedHandle ShellToken() {
  HWND shell = GetShellWindow();
  DWORD pid = 0;
  if (!shell || !GetWindowThreadProcessId(shell, &pid) || pid == 0) return ScopedHandle();
  ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return ScopedHandle();
  HANDLE raw = nullptr;
  if (!OpenProcessToken(process.get(), TOKEN_DUPLICATE, &raw)) return ScopedHandle();
  ScopedHandle token(raw);
  HANDLE primary = nullptr;
  if (!DuplicateTokenEx(token.get(), TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_ADJUST_DEFAULT |
                                         TOKEN_ADJUST_SESSIONID,
                        nullptr, SecurityImpersonation, TokenPrimary, &primary))
    return ScopedHandle();
  return ScopedHandle(primary);
}

// Where no shell runs (a car PC's own front end in its place): our own token
// made an ordinary user's, as the system makes the unelevated half of an
// administrator's logon: the administrators' rights taken out, medium
// integrity. Null when the system refuses.
ScopedHandle OrdinaryUserToken() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT,
                        &raw))
    return ScopedHandle();
  ScopedHandle own(raw);
  HANDLE restricted = nullptr;
  if (!CreateRestrictedToken(own.get(), LUA_TOKEN, 0, nullptr, 0, nullptr, 0, nullptr, &restricted))
    return ScopedHandle();
  ScopedHandle token(restricted);
  SID_IDENTIFIER_AUTHORITY label = SECURITY_MANDATORY_LABEL_AUTHORITY;
  PSID medium = nullptr;
  if (!AllocateAndInitializeSid(&label, 1, SECURITY_MANDATORY_MEDIUM_RID, 0, 0, 0, 0, 0, 0, 0, &medium))
    return ScopedHandle();
  TOKEN_MANDATORY_LABEL level{};
  level.Label.Attributes = SE_GROUP_INTEGRITY;
  level.Label.Sid = medium;
  const BOOL set = SetTokenInformation(token.get(), TokenIntegrityLevel, &level,
                                       sizeof(level) + GetLengthSid(medium));
  FreeSid(medium);
  if (!set) return ScopedHandle();
  return token;
}

}  // namespace

BringUpOutcome Win32Platform::BringUpProgram(const std::wstring& path, const std::wstring& arguments) {
  const std::wstring full = ResolvedPath(path);
  if (full.empty()) return {BringUpResult::kFailed, ERROR_FILE_NOT_FOUND};

  WindowSearch search;
  search.path = full;
  search.own_pid = GetCurrentProcessId();
  EnumWindows(LookAtWindow, reinterpret_cast<LPARAM>(&search));
  if (search.found) {
    if (IsIconic(search.found)) ShowWindow(search.found, SW_RESTORE);
    TakeLastInput();
    SetForegroundWindow(search.found);
    return {BringUpResult::kBroughtToFront, 0};
  }

  // The file named in full and apart from the arguments, so that a path with
  // blanks can never be read as a shorter program's with arguments.
  std::wstring command = L"\"" + full + L"\"";
  if (!arguments.empty()) command += L" " + arguments;
  std::vector<wchar_t> line(command.begin(), command.end());
  line.push_back(L'\0');
  const std::wstring folder = full.substr(0, full.find_last_of(L'\\') + 1);

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  TakeLastInput();
  BOOL started = FALSE;
  const wchar_t* cwd = folder.empty() ? nullptr : folder.c_str();
  if (RunsElevated()) {
    if (ScopedHandle shell = ShellToken()) {
      started = CreateProcessWithTokenW(shell.get(), 0, full.c_str(), line.data(), 0, nullptr, cwd, &startup, &info);
    } else if (ScopedHandle ordinary = OrdinaryUserToken()) {
      started = CreateProcessAsUserW(ordinary.get(), full.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     cwd, &startup, &info);
    } else {
      // Never our rights: rather no program than an elevated one.
      return {BringUpResult::kFailed, GetLastError()};
    }
  } else {
    started = CreateProcessW(full.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd, &startup, &info);
  }
  if (!started) return {BringUpResult::kFailed, GetLastError()};
  ScopedHandle thread(info.hThread);
  ScopedHandle process(info.hProcess);
  AllowSetForegroundWindow(info.dwProcessId);
  return {BringUpResult::kStarted, 0};
}

}  // namespace zx::win
