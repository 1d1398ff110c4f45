// The programs the settings window offers a binding: those with a window
// open now, then the Start menu's shortcuts, resolved to their program files;
// and the system's dialog for browsing to one.
#include <windows.h>

#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <filesystem>
#include <set>
#include <vector>

#include "platform/win32/scoped.h"
#include "platform/win32/win32_platform.h"

namespace zx::win {

namespace {

bool IsProgramFile(const std::wstring& path) {
  const std::size_t dot = path.find_last_of(L'.');
  return dot != std::wstring::npos && CompareStringOrdinal(path.c_str() + dot, -1, L".exe", -1, TRUE) == CSTR_EQUAL;
}

std::wstring FileStem(const std::wstring& path) {
  return std::filesystem::path(path).stem().wstring();
}

struct Running {
  DWORD own_pid = 0;
  std::vector<std::wstring> paths;
};

BOOL CALLBACK AddRunning(HWND hwnd, LPARAM lparam) {
  auto& running = *reinterpret_cast<Running*>(lparam);
  if (!IsWindowVisible(hwnd) || GetWindow(hwnd, GW_OWNER) != nullptr || GetWindowTextLengthW(hwnd) == 0) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == 0 || pid == running.own_pid) return TRUE;
  ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return TRUE;
  std::vector<wchar_t> buffer(32768);
  DWORD size = static_cast<DWORD>(buffer.size());
  if (QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &size)) running.paths.emplace_back(buffer.data(), size);
  return TRUE;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR raw = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &raw))) folder = raw;
  CoTaskMemFree(raw);
  return folder;
}

// A shortcut's program and arguments; false for one that names no program file.
bool ResolveShortcut(IShellLinkW& link, const std::wstring& file, ProgramChoice& choice) {
  IPersistFile* persist = nullptr;
  if (FAILED(link.QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) return false;
  const bool loaded = SUCCEEDED(persist->Load(file.c_str(), STGM_READ));
  persist->Release();
  if (!loaded) return false;
  wchar_t path[MAX_PATH] = {};
  if (link.GetPath(path, MAX_PATH, nullptr, 0) != S_OK || !IsProgramFile(path)) return false;
  wchar_t arguments[1024] = {};
  link.GetArguments(arguments, 1024);
  choice = {FileStem(file), path, arguments};
  return true;
}

}  // namespace

std::vector<ProgramChoice> Win32Platform::ProgramChoices() {
  std::vector<ProgramChoice> choices;
  std::set<std::wstring> seen;  // upper-case paths
  const auto add = [&](ProgramChoice choice) {
    std::wstring key = choice.path;
    CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    if (seen.insert(key).second) choices.push_back(std::move(choice));
  };
  Running running;
  running.own_pid = GetCurrentProcessId();
  EnumWindows(AddRunning, reinterpret_cast<LPARAM>(&running));
  for (const std::wstring& path : running.paths) add({FileStem(path), path, L""});

  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  IShellLinkW* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link)))) {
    for (const std::wstring& folder : {KnownFolder(FOLDERID_Programs), KnownFolder(FOLDERID_CommonPrograms)}) {
      if (folder.empty()) continue;
      std::error_code ec;
      for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
           !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::wstring file = it->path().wstring();
        if (it->path().extension() != L".lnk" && it->path().extension() != L".LNK") continue;
        ProgramChoice choice;
        if (ResolveShortcut(*link, file, choice)) add(std::move(choice));
      }
    }
    link->Release();
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return choices;
}

std::optional<std::wstring> Win32Platform::BrowseForProgram(std::uint64_t window) {
  wchar_t file[32768] = {};
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = WindowOf(window);
  // Not shown to the user as words: the dialog's filter of program files.
  dialog.lpstrFilter = L"*.exe\0*.exe\0";
  dialog.lpstrFile = file;
  dialog.nMaxFile = static_cast<DWORD>(std::size(file));
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_DONTADDTORECENT;
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;
  return std::wstring(file);
}

}  // namespace zx::win
