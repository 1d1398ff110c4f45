// The program's frame as the system meets it: a tray icon that the shell lost
// comes back (at the shell's "TaskbarCreated" broadcast, and at the icon's next
// change), the end of the session is never held up, the program
// imports no DLL that could be taken from beside it, and a UxTheme.dll planted
// beside it is never loaded.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "tests/e2e/program_test.h"

namespace zx::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kMainClass = "TForm1";
const std::string kMainCaption = "Настройка Zarvex interface";
// The backend's hidden window that owns the tray icon; its first icon is 1.
const std::string kUtilityClass = "ZxUtilityWindow";

class FrameTest : public ProgramTest {
 protected:
  // Waits (bounded) until the tray shows an icon, of `colour` when given.
  bool IconShown(const std::string& seconds, const std::string& colour = "") {
    std::vector<std::string> args = {"tray-icons", seconds};
    if (!colour.empty()) args.push_back(colour);
    return session().Probe(args).status == 0;
  }

  // Takes the program's icon out of the tray as a shell that lost it would,
  // and waits until the tray shows no icon.
  void RemoveIcon() {
    const auto removed = session().Probe({"tray-remove", kUtilityClass, "1"});
    ASSERT_EQ(removed.status, 0) << removed.Text();
    const bool gone = Within(10s, [&] { return session().Probe({"tray-icons", "0"}).status == 1; });
    ASSERT_TRUE(gone) << "the icon stayed in the tray after NIM_DELETE";
  }

  // The hints of the tray's icons as the shell shows them.
  std::vector<std::string> Tips() {
    std::vector<std::string> tips;
    for (const auto& line : session().Probe({"tray-tips"}).lines) {
      const auto f = Fields(line);
      if (f.size() >= 2 && f[0] == "tip") tips.push_back(f[1]);
    }
    return tips;
  }

  // Waits (bounded) until the first icon's hint names `state` after the
  // program's name; empty then, else the last hint seen. Each look is a probe
  // run; the hint changes at the poll's next look, every 2 s.
  std::string WaitTip(const std::string& state) {
    const std::string want = "Zarvex Interface — " + state;
    std::string last = "no hint";
    for (const auto deadline = Clock::now() + 20s; Clock::now() < deadline;) {
      const auto tips = Tips();
      if (tips.empty()) continue;
      if (tips[0] == want) return {};
      last = tips[0];
    }
    return last;
  }
};

TEST_F(FrameTest, IconTheShellLostComesBackWithTaskbarCreatedWithItsHintAndMenu) {
  ASSERT_NE(StartProgram(), nullptr);
  ASSERT_TRUE(IconShown("30")) << "no icon at start";
  RemoveIcon();
  if (HasFatalFailure()) return;

  const auto posted = session().Probe({"taskbar-created"});
  ASSERT_EQ(posted.status, 0) << posted.Text();
  EXPECT_TRUE(IconShown("10", "red")) << "the icon did not come back after \"TaskbarCreated\"";
  const auto tips = Tips();
  ASSERT_FALSE(tips.empty()) << "the tray shows no hint";
  EXPECT_EQ(tips[0].rfind("Zarvex Interface", 0), 0u) << tips[0];
  // The icon added anew still opens the program's menu.
  PickTrayItem("Настройка");
  const auto shown = session().Probe({"wait-shown", kMainClass, kMainCaption, "10"});
  ASSERT_EQ(shown.status, 0) << shown.Text();
  EXPECT_EQ(Fields(shown.lines.back())[3], "1") << "the settings window is not showing";
}

// The hint says why the ball has its colour, after the program's name.
TEST_F(FrameTest, HintNamesTheStateOfTheAdapter) {
  sim().SetAutoAnswer(false);
  ASSERT_NE(StartProgram(), nullptr);
  EXPECT_EQ(WaitTip("адаптер не подключён"), "");
  sim().Attach();
  EXPECT_EQ(WaitTip("адаптер подключён, ожидается ответ"), "");
  sim().SetAutoAnswer(true);
  EXPECT_EQ(WaitTip("адаптер подключён, версия 1.5"), "");
}

TEST_F(FrameTest, HintSaysWhenTheDriverIsMissing) {
  ASSERT_NE(StartProgramWithoutDriver(), nullptr);
  ASSERT_TRUE(IconShown("30"));
  EXPECT_EQ(WaitTip("драйвер адаптера не найден"), "");
}

TEST_F(FrameTest, IconTheShellLostComesBackAtItsNextChange) {
  ASSERT_NE(StartProgram(), nullptr);
  ASSERT_TRUE(IconShown("30", "red")) << "no red icon at start";
  RemoveIcon();
  if (HasFatalFailure()) return;
  // The adapter plugged in: the next poll turns the icon yellow, a change the
  // shell refuses for an icon it no longer has.
  sim().Attach();
  EXPECT_TRUE(IconShown("20", "yellow")) << "the icon did not come back when its image changed";
}

// Windows asks every top-level window before it ends the session; one that
// answers 0 holds the user up at a "this app is preventing shutdown" screen.
TEST_F(FrameTest, SessionEndIsNeverHeldUp) {
  ASSERT_NE(StartProgram(), nullptr);
  ASSERT_TRUE(IconShown("30")) << "the program did not come up";
  for (const std::string& cls : {kMainClass, kUtilityClass}) {
    SCOPED_TRACE(cls);
    const auto r = session().Probe({"send-message", cls, "-", "0x11", "0"});  // WM_QUERYENDSESSION
    ASSERT_EQ(r.status, 0) << r.Text();
    EXPECT_EQ(Fields(r.lines.back()), (std::vector<std::string>{"result", "1"}));
  }
  // WM_ENDSESSION(FALSE): the end was called off, and the program goes on.
  ASSERT_EQ(session().Probe({"send-message", kMainClass, "-", "0x16", "0"}).status, 0);
  PickTrayItem("Настройка");
}

// --- DLLs from the system folder only ---

// The names of the DLLs a PE image imports, statically and delay-loaded, in
// lower case; `error` says what is wrong with a file that is no such image.
struct Imports {
  std::vector<std::string> dlls;
  std::string error;
};

Imports ReadImports(const fs::path& exe) {
  Imports out;
  std::ifstream in(exe, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto u16 = [&](size_t at) -> uint32_t {
    return at + 2 <= image.size() ? uint8_t(image[at]) | uint8_t(image[at + 1]) << 8 : 0;
  };
  const auto u32 = [&](size_t at) -> uint32_t { return u16(at) | u16(at + 2) << 16; };
  const size_t pe = u32(0x3C);
  if (image.size() < 0x40 || image.compare(pe, 4, std::string("PE\0\0", 4)) != 0) {
    out.error = "not a PE image";
    return out;
  }
  const size_t coff = pe + 4;
  const size_t optional = coff + 20;
  if (u16(optional) != 0x20B) {
    out.error = "not a 64-bit image";
    return out;
  }
  const size_t sections = optional + u16(coff + 16);
  const uint32_t section_count = u16(coff + 2);
  const auto offset_of = [&](uint32_t rva) -> size_t {
    for (uint32_t i = 0; i < section_count; ++i) {
      const size_t s = sections + i * 40;
      const uint32_t va = u32(s + 12), size = std::max(u32(s + 8), u32(s + 16));
      if (rva >= va && rva < va + size) return rva - va + u32(s + 20);
    }
    return std::string::npos;
  };
  const auto name_at = [&](uint32_t rva) {
    const size_t at = offset_of(rva);
    std::string name = at < image.size() ? image.substr(at, image.find('\0', at) - at) : "?";
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
  };
  // Data directories 1 (imports, 20-byte entries, name at 12) and 13 (delay
  // imports, 32-byte entries, name at 4), each list ended by an empty entry.
  const size_t directories = optional + 112;
  const struct {
    int index;
    size_t entry, name;
  } lists[] = {{1, 20, 12}, {13, 32, 4}};
  for (const auto& list : lists) {
    const uint32_t rva = u32(directories + list.index * 8);
    if (rva == 0) continue;
    for (size_t at = offset_of(rva); at != std::string::npos && at + list.entry <= image.size(); at += list.entry) {
      const uint32_t name = u32(at + list.name);
      if (name == 0) break;
      out.dlls.push_back(name_at(name));
    }
  }
  return out;
}

TEST(SystemDllTest, ProgramsImportOnlyDllsThatWindowsTakesFromItsOwnFolder) {
  std::string error;
  const WinBuild build = FindWinBuild(&error);
  ASSERT_EQ(error, "");
  // The KnownDLLs of Windows 7 to 11: the loader maps these from the system
  // folder whatever lies beside the program. ntdll is always the system's.
  const std::vector<std::string> known = {
      "advapi32.dll", "clbcatq.dll",  "combase.dll", "comdlg32.dll", "coml2.dll",    "difxapi.dll",
      "gdi32.dll",    "gdiplus.dll",  "imagehlp.dll", "imm32.dll",   "kernel32.dll", "msctf.dll",
      "msvcrt.dll",   "normaliz.dll", "nsi.dll",     "ole32.dll",    "oleaut32.dll", "psapi.dll",
      "rpcrt4.dll",   "sechost.dll",  "setupapi.dll", "shcore.dll",  "shell32.dll",  "shlwapi.dll",
      "user32.dll",   "wldap32.dll",  "ws2_32.dll",  "ntdll.dll"};
  for (const fs::path& exe : {build.exe, build.client}) {
    SCOPED_TRACE(exe.filename().string());
    const Imports imports = ReadImports(exe);
    ASSERT_EQ(imports.error, "");
    ASSERT_FALSE(imports.dlls.empty());
    std::ifstream in(exe, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& dll : imports.dlls) {
      if (std::find(known.begin(), known.end(), dll) != known.end()) continue;
      // API sets are resolved by the loader itself, never searched for.
      if (dll.rfind("api-ms-win-", 0) == 0 || dll.rfind("ext-ms-win-", 0) == 0) continue;
      // The manifest binds the common controls to the system's side-by-side
      // store, which comes before the program's folder.
      if (dll == "comctl32.dll" && image.find("Microsoft.Windows.Common-Controls") != std::string::npos) continue;
      ADD_FAILURE() << "imports " << dll << ", which Windows would look for beside the program first";
    }
  }
}

TEST_F(ProgramTest, UxThemeBesideTheProgramIsNeverLoaded) {
  const fs::path folder = session().work_dir() / "Downloads";
  fs::create_directories(folder);
  const fs::path planted = folder / "UxTheme.dll";
  fs::copy_file(session().build().window_tests.parent_path() / "zx-planted-uxtheme.dll", planted);
  // Wine would take its own UxTheme whatever lies beside the program; told
  // to prefer a real DLL, it searches as Windows does. (Wine's own common
  // controls look at a UxTheme.dll once while the process starts, before any
  // of the program's code runs, and let it go again; what counts is a planted
  // DLL that stays loaded.)
  auto program = session().StartProgramIn(
      folder, folder, {"WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d;uxtheme=n,b"});
  ASSERT_NE(program, nullptr) << session().error();
  const fs::path mark = folder / "zx-planted.loaded";  // there while it is loaded
  // Up once its start is logged; a program that took the planted DLL may
  // never get there (the system's own DLLs find its functions missing).
  const auto up = [&] {
    for (const auto& line : session().SupportLog())
      if (line.find("driver:") != std::string::npos) return true;
    return false;
  };
  const auto deadline = Clock::now() + 90s;
  while (!up() && program->Running() && Clock::now() < deadline)
    std::this_thread::sleep_for(50ms);  // the log file is the only sign
  EXPECT_FALSE(fs::exists(mark)) << "the planted UxTheme.dll is loaded at start";
  ASSERT_TRUE(up()) << "the program did not come up";
  // The settings window's tabs are drawn with the theme: shown, they have
  // made the program load whatever it takes for UxTheme.
  PickTrayItem("Настройка");
  const auto shown = session().Probe({"wait-shown", kMainClass, kMainCaption, "10"});
  ASSERT_EQ(shown.status, 0) << shown.Text();
  for (int tab : {0, 1, 2, 3, 4}) session().Probe({"tabs", kMainClass, std::to_string(tab)});
  EXPECT_TRUE(program->Running()) << "zarvex.exe has ended";
  EXPECT_FALSE(fs::exists(mark)) << "the planted UxTheme.dll is loaded after the settings window was drawn";
  PickTrayItem("Выход");
  EXPECT_TRUE(program->WaitExit(10s));
}

}  // namespace
}  // namespace zx::e2e
