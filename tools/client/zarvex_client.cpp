// zarvex-client: a sample client of Zarvex Interface, and a monitor of what
// the head unit reports on the bus.
//
// It finds the program's main window, announces itself, prints every text the
// program sends with its meaning, and turns the commands typed on its input
// into texts for the program:
//
//   beep N     ask the adapter for beep N (hexadecimal, one or two digits)
//   status     ask the adapter for its status (answered with a version report)
//   release    make the program release the adapter
//   take       let the program open the adapter again
//   raw TEXT   send TEXT as it is (for trying things out)
//   announce   announce again (after the program was restarted)
//   repeats on|off   show or leave out repeated reports (see below)
//   quit       end (as does the end of the input)
//
// zarvex-client --no-repeats starts with repeats off: a report that is the
// same text as the last one of its type (the version report the program's
// status poll brings every two seconds) is left out, so what changes stands
// out. Button reports are always shown: each one is a press. So is the version
// report that follows a "status" typed here: it is the answer asked for.
//
// zarvex-client --record FILE also writes every text it receives to FILE as
// a recording (docs/recording-format.md), with its time: a report as "rx" with
// its type and data bytes and a checksum byte added (the program passes the
// report's first bytes on, not the frame itself), the link notices as "open"
// and "close". Such a file replays into the simulator and opens in Wireshark
// like the program's own recordings; it holds no touches, which the program
// never passes on.
//
// This file stands alone: copy what you need. docs/client-protocol.md
// describes the protocol. Build it for Windows as a console program; it uses
// only the ANSI window calls and the C library.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Both sides register the same names and so get the same numbers.
UINT g_request = 0;  // "WM_AVC_Request": we post it; wParam = our window
UINT g_answer = 0;   // "WM_AVC_Answer": the program posts it; wParam = its window

constexpr UINT kMsgLine = WM_APP + 1;  // a line from the input thread; lParam: new std::string

HWND g_self = nullptr;
HWND g_announced = nullptr;  // the window we announced ourselves to
HWND g_program = nullptr;    // the window the answer named

bool g_repeats = true;       // show a report that repeats the last of its type
std::string g_last[256];     // the last text of each type, to see repeats
bool g_status_asked = false; // the next version report answers a "status" typed here

FILE* g_record = nullptr;    // --record FILE
LARGE_INTEGER g_record_start{}, g_frequency{};

// The program's main window: class "TForm1", caption "Настройка Zarvex
// interface". It exists, hidden, all the time the program runs.
HWND FindProgram() { return FindWindowW(L"TForm1", L"Настройка Zarvex interface"); }

void Print(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::vprintf(fmt, args);
  va_end(args);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void Announce() {
  HWND program = FindProgram();
  if (!program) {
    Print("Zarvex Interface is not running");
    return;
  }
  g_announced = program;
  g_program = nullptr;
  for (std::string& last : g_last) last.clear();  // a new start: everything is news
  // Window handles keep only 32 significant bits, so they pass whole between
  // 32-bit and 64-bit programs.
  PostMessageA(program, g_request, reinterpret_cast<WPARAM>(g_self), 0);
}

// --- what the program sends ---

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Byte `index` of a text (two characters per byte); -1 if it has none.
int ByteAt(const std::string& text, size_t index) {
  if (text.size() < 2 * index + 2) return -1;
  const int high = HexValue(text[2 * index]);
  const int low = HexValue(text[2 * index + 1]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

const char* ButtonName(int group, int code) {
  struct Button {
    int group, code;
    const char* name;
  };
  static const Button kButtons[] = {
      {0x84, 0x02, "MAP"},      {0x84, 0x04, "DEST"},     {0x84, 0x01, "MENU"},
      {0x80, 0x01, "MAINT"},    {0x80, 0x08, "CALENDAR"}, {0x80, 0x40, "LANGUAGE"},
      {0x40, 0x94, "Track >"},  {0x40, 0x95, "< Track"},  {0x40, 0x98, "Seek >>"},
      {0x40, 0x99, "<< Seek"},
  };
  for (const Button& b : kButtons) {
    if (b.group == group && b.code == code) return b.name;
  }
  return nullptr;
}

// The meaning of a text in words. Byte 0 is the byte count, byte 1 the type.
std::string Meaning(const std::string& text) {
  const int type = ByteAt(text, 1);
  char out[128];
  switch (type) {
    case 0xA1: {
      const char* name = ButtonName(ByteAt(text, 2), ByteAt(text, 3));
      if (name) std::snprintf(out, sizeof out, "button %s", name);
      else std::snprintf(out, sizeof out, "button (unknown)");
      return out;
    }
    case 0xA5:
      if (ByteAt(text, 2) == 1) return "link open";
      if (ByteAt(text, 2) == 0) return "link closed";
      return "link ?";
    case 0xAF:
      std::snprintf(out, sizeof out, "adapter version %d.%d", ByteAt(text, 2), ByteAt(text, 3));
      return out;
    default:
      std::snprintf(out, sizeof out, "type %02X", type < 0 ? 0 : type);
      return out;
  }
}

// One text as a line of the recording.
void RecordText(const std::string& text) {
  if (!g_record) return;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const unsigned long long us =
      static_cast<unsigned long long>((now.QuadPart - g_record_start.QuadPart) * 1000000 / g_frequency.QuadPart);
  const size_t n = text.size() / 2;
  bool whole = n >= 2 && text.size() % 2 == 0;
  for (size_t i = 0; whole && i < n; ++i) whole = ByteAt(text, i) >= 0;
  if (!whole) {
    std::string shown;
    for (char c : text.substr(0, 100)) shown += c >= 0x20 && c < 0x7F ? c : '?';
    std::fprintf(g_record, "# a text that is not hex: %s\n", shown.c_str());
  } else if (ByteAt(text, 1) == 0xA5) {
    std::fprintf(g_record, ByteAt(text, 2) == 1 ? "%llu open\n" : "%llu close the program's notice: adapter closed\n", us);
  } else {
    // The type and data bytes, and the checksum that makes them a body.
    std::fprintf(g_record, "%llu rx", us);
    unsigned sum = 0;
    for (size_t i = 1; i < n; ++i) {
      sum += static_cast<unsigned>(ByteAt(text, i));
      std::fprintf(g_record, " %02X", ByteAt(text, i));
    }
    std::fprintf(g_record, " %02X\n", (256 - sum % 256) % 256);
  }
  std::fflush(g_record);
}

void OnText(HWND sender, const COPYDATASTRUCT& block) {
  // The text is not zero-terminated: its length is cbData.
  const std::string text(static_cast<const char*>(block.lpData), block.cbData);
  // Only from the program. A text can come before the posted answer has been
  // taken from the queue (sent messages go first), so the window we announced
  // to counts until then.
  if (sender != (g_program ? g_program : g_announced)) return;
  RecordText(text);
  const int type = ByteAt(text, 1);
  const bool answer = type == 0xAF && g_status_asked;
  if (answer) g_status_asked = false;
  if (type >= 0 && type != 0xA1) {
    const bool repeat = g_last[type] == text;
    g_last[type] = text;
    if (repeat && !g_repeats && !answer) return;
  }
  Print("%s\t%s", text.c_str(), Meaning(text).c_str());
}

// --- what we send ---

bool SendText(const std::string& text) {
  if (!g_program) {
    Print("not connected");
    return false;
  }
  COPYDATASTRUCT block{};
  block.cbData = static_cast<DWORD>(text.size());
  block.lpData = const_cast<char*>(text.data());
  // Synchronous: returns once the program has acted on the text (after an
  // error box has been closed, for a bad beep number). The bound keeps this
  // client from hanging with a program that does.
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(g_program, WM_COPYDATA, reinterpret_cast<WPARAM>(g_self),
                           reinterpret_cast<LPARAM>(&block), SMTO_NORMAL, 60000, &result)) {
    Print("send failed");
    return false;
  }
  return true;
}

bool IsHex(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (HexValue(c) < 0) return false;
  }
  return true;
}

void OnLine(const std::string& line) {
  const size_t space = line.find(' ');
  const std::string word = line.substr(0, space);
  const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
  if (word == "beep" && IsHex(arg) && arg.size() <= 2) {
    SendText("03F0" + std::string(arg.size() == 1 ? "0" : "") + arg);
  } else if (word == "status") {
    g_status_asked = SendText("02B1");
    if (g_status_asked) Print("status asked: its answer is shown, repeat or not");
  } else if (word == "release") {
    SendText("03B000");
  } else if (word == "take") {
    SendText("03B001");
  } else if (word == "raw" && !arg.empty()) {
    SendText(arg);
  } else if (word == "announce") {
    Announce();
  } else if (word == "repeats" && (arg == "on" || arg == "off")) {
    g_repeats = arg == "on";
    Print(g_repeats ? "repeated reports shown" : "repeated reports left out (buttons always shown)");
  } else if (word == "quit") {
    PostQuitMessage(0);
  } else if (!line.empty()) {
    Print("commands: beep N, status, release, take, raw TEXT, announce, repeats on|off, quit");
  }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == g_answer && g_answer != 0) {
    g_program = reinterpret_cast<HWND>(wp);
    Print("connected\t0x%llx\tthe program's main window, which sends the texts below",
          static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(g_program)));
    return 0;
  }
  switch (msg) {
    case WM_COPYDATA:
      OnText(reinterpret_cast<HWND>(wp), *reinterpret_cast<const COPYDATASTRUCT*>(lp));
      return 0;
    case kMsgLine: {
      std::string* line = reinterpret_cast<std::string*>(lp);
      OnLine(*line);
      delete line;
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

// Console input blocks, so it is read on a thread of its own and each line is
// handed to the window's thread, which does all the talking.
DWORD WINAPI ReadInput(void*) {
  char buffer[1024];
  while (std::fgets(buffer, sizeof buffer, stdin)) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    PostMessageA(g_self, kMsgLine, 0, reinterpret_cast<LPARAM>(new std::string(line)));
  }
  PostMessageA(g_self, kMsgLine, 0, reinterpret_cast<LPARAM>(new std::string("quit")));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-repeats") == 0) {
      g_repeats = false;
    } else if (std::strcmp(argv[i], "--record") == 0 && i + 1 < argc && !g_record) {
      g_record = std::fopen(argv[++i], "wb");
      if (!g_record) {
        std::fprintf(stderr, "zarvex-client: cannot write %s\n", argv[i]);
        return 1;
      }
      std::fputs("# zarvex recording 1\n", g_record);
      std::fflush(g_record);
      QueryPerformanceFrequency(&g_frequency);
      QueryPerformanceCounter(&g_record_start);
    } else {
      std::fprintf(stderr, "usage: zarvex-client [--no-repeats] [--record FILE]\n");
      return 2;
    }
  }
  // Register first, in any order: the numbers are the system's, by name.
  g_request = RegisterWindowMessageA("WM_AVC_Request");
  g_answer = RegisterWindowMessageA("WM_AVC_Answer");

  WNDCLASSA wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "ZarvexSampleClient";
  RegisterClassA(&wc);
  // A message-only window: it can receive posted and sent messages, and
  // nobody sees it.
  g_self = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  if (!g_self) {
    Print("cannot create a window");
    return 1;
  }

  Announce();
  CloseHandle(CreateThread(nullptr, 0, ReadInput, nullptr, 0, nullptr));

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  if (g_record) std::fclose(g_record);
  return 0;
}
