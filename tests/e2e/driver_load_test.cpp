// Where the program takes the adapter's driver from, and what a damaged one
// costs: the DLL is loaded from the program's folder or the system folder
// only, and a file there that is no usable driver leaves the program running
// as without an adapter, with one line in the support log.
#include <fstream>

#include "tests/e2e/program_test.h"

namespace zx::e2e {
namespace {

using Kind = sim::Event::Kind;

class DriverLoadTest : public ProgramTest {
 protected:
  // The program still answers its tray menu, and "Выход" ends it.
  void ExpectRunningAndExit(Child* program) {
    ASSERT_TRUE(program->Running()) << "zarvex.exe has ended";
    PickTrayItem("Выход");
    EXPECT_TRUE(program->WaitExit(10s)) << "zarvex.exe still runs 10 s after \"Выход\"";
  }
};

// A driver double lies in the current directory and in a folder on PATH, but
// not beside the program: it must not be loaded.
TEST_F(DriverLoadTest, DriverOutsideTheProgramFolderIsNeverLoaded) {
  const auto folder = session().work_dir() / "program";
  auto program = session().StartProgramIn(folder, session().run_dir(),
                                          {"WINEPATH=" + session().run_dir().string()});
  ASSERT_NE(program, nullptr) << session().error();
  const auto line = session().WaitSupportLog("driver:", 90s);
  ASSERT_TRUE(line) << "no driver line in the support log";
  EXPECT_NE(line->find("driver: FTD2XX.DLL not found in the program's folder or the system folder"),
            std::string::npos)
      << *line;
  EXPECT_FALSE(sim().WaitFor([](const sim::Event& e) { return e.kind == Kind::kConnected; }, 0ms))
      << "the driver double from the current directory or PATH was loaded";
  ExpectRunningAndExit(program.get());
}

TEST_F(DriverLoadTest, UnusableDriverBesideTheProgramLeavesItRunningWithOneLogLine) {
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> plant;
    const char* logged;
  } cases[] = {
      {"not a DLL",
       [](const std::filesystem::path& dll) { std::ofstream(dll, std::ios::binary) << "MZ this is no program"; },
       "FTD2XX.DLL is not a valid 64-bit DLL"},
      {"lacks a function",
       [this](const std::filesystem::path& dll) { std::filesystem::copy_file(session().build().partial_driver, dll); },
       "FTD2XX.DLL lacks FT_SetTimeouts; running as without an adapter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = session().work_dir() / (std::string("program-") + c.name);
    std::filesystem::create_directories(folder);
    c.plant(folder / "FTD2XX.dll");
    const size_t before = session().SupportLog().size();
    auto program = session().StartProgramIn(folder, folder);
    ASSERT_NE(program, nullptr) << session().error();
    const auto line = session().WaitSupportLog(c.logged, 90s);
    EXPECT_TRUE(line) << "support log: " << testing::PrintToString(session().SupportLog());
    ExpectRunningAndExit(program.get());
    // One line about the driver for this run, no more.
    const auto lines = session().SupportLog();
    size_t driver_lines = 0;
    for (size_t i = before; i < lines.size(); ++i) driver_lines += lines[i].find("driver:") != std::string::npos;
    EXPECT_EQ(driver_lines, 1u) << testing::PrintToString(lines);
  }
}

}  // namespace
}  // namespace zx::e2e
