// process-stats NAME: what a long run must keep flat, read from outside the
// process as a support person's tools would: working set, handle count and
// the GDI and USER object counts of every running process of that image name.
#include "tests/e2e/win/probe.h"

#include <psapi.h>
#include <tlhelp32.h>

namespace probe {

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
    // stats <pid> <working set bytes> <handles> <GDI objects> <USER objects>
    Out("stats\t%lu\t%llu\t%lu\t%lu\t%lu", entry.th32ProcessID, static_cast<unsigned long long>(mem.WorkingSetSize),
        handles, GetGuiResources(p, GR_GDIOBJECTS), GetGuiResources(p, GR_USEROBJECTS));
    CloseHandle(p);
    ++found;
  }
  CloseHandle(snap);
  return found ? 0 : (Out("none\tno such process"), 1);
}

}  // namespace probe
