// The registry of the current user, as the program sees it; a KEY that starts
// with HKLM\ is the machine's (what an installer for all users writes).
//   reg-query KEY     "nokey", or "key" then "value <name> <type> <data>" per value
//                     (REG_SZ data as UTF-8, REG_DWORD in decimal, others in hex)
//   reg-set KEY TYPE NAME DATA [TYPE NAME DATA ...]
//                     creates KEY and writes the values; TYPE is sz, expand or dword
//   reg-set KEY --delete   removes KEY with everything under it
// One probe start seeds many values: Wine starts are the slow part of a test.
#include <cstdio>
#include <cstring>

#include "tests/e2e/win/probe.h"

namespace probe {
namespace {

const char* TypeName(DWORD type) {
  switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_DWORD: return "REG_DWORD";
    case REG_BINARY: return "REG_BINARY";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return "REG_OTHER";
  }
}

// The root a key names, and the key's path below it.
HKEY RootOf(const std::wstring& key, std::wstring* path) {
  if (_wcsnicmp(key.c_str(), L"HKLM\\", 5) == 0) return *path = key.substr(5), HKEY_LOCAL_MACHINE;
  if (_wcsnicmp(key.c_str(), L"HKCU\\", 5) == 0) return *path = key.substr(5), HKEY_CURRENT_USER;
  return *path = key, HKEY_CURRENT_USER;
}

}  // namespace

int RegQuery(const std::vector<std::wstring>& args) {
  if (args.empty()) return Out("error\tusage: reg-query KEY"), 2;
  HKEY key = nullptr;
  std::wstring path;
  const HKEY root = RootOf(args[0], &path);
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return Out("nokey"), 0;
  Out("key");
  for (DWORD i = 0;; ++i) {
    wchar_t name[512];
    DWORD name_len = 512, type = 0, size = 0;
    BYTE data[8192];
    size = sizeof data;
    if (RegEnumValueW(key, i, name, &name_len, nullptr, &type, data, &size) != ERROR_SUCCESS)
      break;
    std::string text;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      std::wstring w(reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t));
      while (!w.empty() && w.back() == L'\0') w.pop_back();
      text = Utf8(w);
    } else if (type == REG_DWORD && size == 4) {
      DWORD v;
      memcpy(&v, data, 4);
      text = std::to_string(v);
    } else {
      char hex[4];
      for (DWORD k = 0; k < size; ++k) {
        snprintf(hex, sizeof hex, "%02X", data[k]);
        text += hex;
      }
    }
    Out("value\t%s\t%s\t%s", Utf8(name).c_str(), TypeName(type), text.c_str());
  }
  RegCloseKey(key);
  Out("end");
  return 0;
}

int RegSet(const std::vector<std::wstring>& args) {
  if (args.size() == 2 && args[1] == L"--delete") {
    const LSTATUS st = RegDeleteTreeW(HKEY_CURRENT_USER, args[0].c_str());
    if (st == ERROR_SUCCESS || st == ERROR_FILE_NOT_FOUND) RegDeleteKeyW(HKEY_CURRENT_USER, args[0].c_str());
    return Out("deleted"), 0;
  }
  if (args.empty() || (args.size() - 1) % 3 != 0)
    return Out("error\tusage: reg-set KEY TYPE NAME DATA [...]"), 2;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, args[0].c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return Out("error\tcannot create the key"), 2;
  int rc = 0;
  for (size_t i = 1; i + 2 < args.size(); i += 3) {
    const std::wstring& type = args[i];
    const std::wstring& name = args[i + 1];
    const std::wstring& data = args[i + 2];
    LSTATUS st;
    if (type == L"dword") {
      const DWORD v = wcstoul(data.c_str(), nullptr, 0);
      st = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    } else if (type == L"sz" || type == L"expand") {
      st = RegSetValueExW(key, name.c_str(), 0, type == L"sz" ? REG_SZ : REG_EXPAND_SZ,
                          reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    } else {
      Out("error\tunknown type %s", Utf8(type).c_str());
      rc = 2;
      continue;
    }
    if (st != ERROR_SUCCESS) {
      Out("error\tcannot set %s: %ld", Utf8(name).c_str(), static_cast<long>(st));
      rc = 2;
    }
  }
  RegCloseKey(key);
  if (rc == 0) Out("ok");
  return rc;
}

}  // namespace probe
