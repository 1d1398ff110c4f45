// process-stats NAME: what a long run must keep flat, of every running process
// of that image name:
//   stats PID WORKING-SET HANDLES GDI USER TABLE-HANDLES TABLE-GDI WINDOWS
// The first four are what a support person's tools read from outside
// (GetProcessMemoryInfo, GetProcessHandleCount, GetGuiResources). Wine gives 0
// for the last three of them, for another process and for a process asking
// about itself alike, so three counts follow that Wine keeps too: the
// process's entries in the kernel's handle table (NtQuerySystemInformation,
// extended handle information), the live entries of the GDI handle table its
// process block points to (read from its memory; under Wine every process has
// a table of its own, on Windows the table is the session's and the column
// counts every process), and its windows (top-level, their children, and
// message-only windows). A count that cannot be read is -1.
#include "tests/e2e/win/probe.h"

#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

namespace probe {

namespace {

// The documented layout of extended handle information (class 64).
struct HandleEntryEx {
  PVOID object;
  ULONG_PTR process_id;
  ULONG_PTR handle;
  ULONG access;
  USHORT back_trace;
  USHORT type_index;
  ULONG attributes;
  ULONG reserved;
};
struct HandleInfoEx {
  ULONG_PTR count;
  ULONG_PTR reserved;
  HandleEntryEx handles[1];
};
constexpr ULONG kSystemExtendedHandleInformation = 64;
constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);

// One entry of the GDI handle table: its type byte is 0 for a free slot.
struct GdiEntry {
  UINT64 object;
  USHORT process_id;
  USHORT count;
  USHORT unique;
  UCHAR type;
  UCHAR flags;
  UINT64 user;
};
constexpr ULONG kGdiTableEntries = 0x10000;
// Where the 64-bit process block keeps the table's address.
constexpr SIZE_T kPebGdiTable = 0xF8;

using QuerySystem = NTSTATUS(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
using QueryProcess = NTSTATUS(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);

template <typename Fn>
Fn NtFunction(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

long TableHandles(DWORD pid) {
  const auto query = NtFunction<QuerySystem>("NtQuerySystemInformation");
  if (!query) return -1;
  std::vector<BYTE> buffer(1 << 18);
  NTSTATUS status;
  ULONG needed = 0;
  while ((status = query(kSystemExtendedHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                         &needed)) == kInfoLengthMismatch &&
         buffer.size() < (64u << 20))
    buffer.resize(buffer.size() * 2);
  if (status != 0) return -1;
  const auto* info = reinterpret_cast<const HandleInfoEx*>(buffer.data());
  long n = 0;
  for (ULONG_PTR i = 0; i < info->count; ++i) n += info->handles[i].process_id == pid;
  return n;
}

long TableGdi(HANDLE process) {
  const auto query = NtFunction<QueryProcess>("NtQueryInformationProcess");
  if (!query) return -1;
  PROCESS_BASIC_INFORMATION basic{};
  if (query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0 || !basic.PebBaseAddress)
    return -1;
  UINT64 table = 0;
  SIZE_T got = 0;
  if (!ReadProcessMemory(process, reinterpret_cast<BYTE*>(basic.PebBaseAddress) + kPebGdiTable, &table,
                         sizeof table, &got) ||
      got != sizeof table || table == 0)
    return -1;
  // Read page by page: the table may be shorter than its largest size.
  constexpr ULONG kChunk = 4096 / sizeof(GdiEntry) * 16;
  std::vector<GdiEntry> entries(kChunk);
  long n = 0;
  for (ULONG first = 0; first < kGdiTableEntries; first += kChunk) {
    if (!ReadProcessMemory(process, reinterpret_cast<const void*>(table + first * sizeof(GdiEntry)), entries.data(),
                           kChunk * sizeof(GdiEntry), &got))
      return first == 0 ? -1 : n;
    for (ULONG i = 0; i < got / sizeof(GdiEntry); ++i) n += entries[i].type != 0;
  }
  return n;
}

struct WindowCount {
  DWORD pid;
  long n = 0;
};

BOOL CALLBACK CountChild(HWND hwnd, LPARAM param) {
  auto* c = reinterpret_cast<WindowCount*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  c->n += pid == c->pid;
  return TRUE;
}

BOOL CALLBACK CountTop(HWND hwnd, LPARAM param) {
  auto* c = reinterpret_cast<WindowCount*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != c->pid) return TRUE;
  ++c->n;
  EnumChildWindows(hwnd, CountChild, param);  // every level below
  return TRUE;
}

long Windows(DWORD pid) {
  WindowCount c{pid};
  EnumWindows(CountTop, reinterpret_cast<LPARAM>(&c));
  for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
       w = FindWindowExW(HWND_MESSAGE, w, nullptr, nullptr))
    CountTop(w, reinterpret_cast<LPARAM>(&c));
  return c.n;
}

}  // namespace

int ProcessStats(const std::vector<std::wstring>& a) {
  if (a.empty()) return Out("error\tusage: process-stats IMAGE-NAME"), 2;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return Out("error\tno process snapshot"), 2;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  int found = 0;
  for (BOOL more = Process32FirstW(snap, &entry); more; more = Process32NextW(snap, &entry)) {
    if (lstrcmpiW(entry.szExeFile, a[0].c_str()) != 0) continue;
    HANDLE p = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, entry.th32ProcessID);
    if (!p) continue;
    PROCESS_MEMORY_COUNTERS mem{};
    mem.cb = sizeof(mem);
    GetProcessMemoryInfo(p, &mem, sizeof(mem));
    DWORD handles = 0;
    GetProcessHandleCount(p, &handles);
    Out("stats\t%lu\t%llu\t%lu\t%lu\t%lu\t%ld\t%ld\t%ld", entry.th32ProcessID,
        static_cast<unsigned long long>(mem.WorkingSetSize), handles, GetGuiResources(p, GR_GDIOBJECTS),
        GetGuiResources(p, GR_USEROBJECTS), TableHandles(entry.th32ProcessID), TableGdi(p),
        Windows(entry.th32ProcessID));
    CloseHandle(p);
    ++found;
  }
  CloseHandle(snap);
  return found ? 0 : (Out("none\tno such process"), 1);
}

}  // namespace probe
