// client: a client program of the main window that a test steers line by line
// on stdin and that reports everything it sees, with more control than the
// sample client gives a user (any wParam, any bytes, a thread that stops).
//   announce [HWND]     posts "WM_AVC_Request" to the TForm1 window with our
//                       window (or HWND) in wParam
//   send TEXT           WM_COPYDATA with our window in wParam ("-": no bytes)
//   send-as HWND TEXT   the same with another wParam
//   send-bytes HEX...   a block of any bytes, zeros included
//   hang MS             the window's thread handles nothing for MS milliseconds
// Prints "ready <our hwnd>", then one line per event:
//   answer <wParam> <lParam> <probe ms>
//   text <TEXT> <cbData> <wParam> <dwData> <probe ms>
//   sent <result> <probe ms>              (a send of ours has returned)
//   hung / awake <probe ms>
// and "end" when stdin closes. Handles are printed as 0x... hexadecimal.
#include <cstdlib>

#include "tests/e2e/win/probe.h"

namespace probe {
namespace {

constexpr UINT kMsgLine = WM_APP + 7;
UINT g_request = 0, g_answer = 0;
HWND g_self = nullptr;

unsigned long long Handle(UINT_PTR h) { return static_cast<unsigned long long>(h); }

HWND Program() {
  auto found = FindTopWindows(L"TForm1", L"Настройка Zarvex interface");
  return found.empty() ? nullptr : found[0];
}

void SendBlock(WPARAM from, const std::string& bytes) {
  HWND program = Program();
  COPYDATASTRUCT block{};
  block.cbData = static_cast<DWORD>(bytes.size());
  block.lpData = bytes.empty() ? nullptr : const_cast<char*>(bytes.data());
  DWORD_PTR result = 0;
  const LRESULT ok = SendMessageTimeoutW(program, WM_COPYDATA, from, reinterpret_cast<LPARAM>(&block),
                                         SMTO_NORMAL, 60000, &result);
  Out("sent\t%s\t%.3f", ok ? "ok" : "failed", NowMs());
}

void OnLine(const std::string& line) {
  const size_t space = line.find(' ');
  const std::string word = line.substr(0, space);
  std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
  const WPARAM self = reinterpret_cast<WPARAM>(g_self);
  if (word == "announce") {
    const WPARAM as = rest.empty() ? self : static_cast<WPARAM>(std::strtoull(rest.c_str(), nullptr, 0));
    if (!PostMessageW(Program(), g_request, as, 0)) Out("error\tno TForm1 window");
  } else if (word == "send") {
    SendBlock(self, rest == "-" ? "" : rest);
  } else if (word == "send-as") {
    const size_t gap = rest.find(' ');
    SendBlock(static_cast<WPARAM>(std::strtoull(rest.substr(0, gap).c_str(), nullptr, 0)),
              gap == std::string::npos ? "" : rest.substr(gap + 1));
  } else if (word == "send-bytes") {
    std::string bytes;
    char* p = rest.data();
    while (*p) {
      char* end = nullptr;
      const unsigned long b = std::strtoul(p, &end, 16);
      if (end == p) break;
      bytes += static_cast<char>(b);
      p = end;
    }
    SendBlock(self, bytes);
  } else if (word == "hang") {
    Out("hung\t%.3f", NowMs());
    Sleep(static_cast<DWORD>(std::atoi(rest.c_str())));
    Out("awake\t%.3f", NowMs());
  } else {
    Out("error\tunknown client command %s", line.c_str());
  }
}

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == g_answer) {
    Out("answer\t0x%llx\t%lld\t%.3f", Handle(wp), static_cast<long long>(lp), NowMs());
    return 0;
  }
  if (msg == WM_COPYDATA) {
    const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    const std::string text(static_cast<const char*>(block->lpData), block->cbData);
    Out("text\t%s\t%lu\t0x%llx\t%llu\t%.3f", text.c_str(), block->cbData, Handle(wp),
        static_cast<unsigned long long>(block->dwData), NowMs());
    return 0;
  }
  if (msg == kMsgLine) {
    auto* line = reinterpret_cast<std::string*>(lp);
    OnLine(*line);
    delete line;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

DWORD WINAPI ReadLines(void*) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  std::string pending;
  char buf[512];
  DWORD got = 0;
  while (ReadFile(in, buf, sizeof buf, &got, nullptr) && got > 0) {
    pending.append(buf, got);
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, nl);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pending.erase(0, nl + 1);
      PostMessageW(g_self, kMsgLine, 0, reinterpret_cast<LPARAM>(new std::string(line)));
    }
  }
  PostMessageW(g_self, WM_CLOSE, 0, 0);
  return 0;
}

}  // namespace

int Client(const std::vector<std::wstring>&) {
  g_request = RegisterWindowMessageA("WM_AVC_Request");
  g_answer = RegisterWindowMessageA("WM_AVC_Answer");
  WNDCLASSW wc{};
  wc.lpfnWndProc = ClientProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ZxProbeClient";
  RegisterClassW(&wc);
  g_self = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  if (!g_self) return Out("error\tno window"), 2;
  if (HANDLE t = CreateThread(nullptr, 0, ReadLines, nullptr, 0, nullptr)) CloseHandle(t);
  Out("ready\t0x%llx", Handle(reinterpret_cast<UINT_PTR>(g_self)));
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_CLOSE && msg.hwnd == g_self) break;
    DispatchMessageW(&msg);
  }
  Out("end");
  return 0;
}

}  // namespace probe
