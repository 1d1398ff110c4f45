// The support log's file: one line per entry, named by its process, bounded
// on disk by one rotation; and the recording platform's bounded copy of it.
#include "platform/log_file.h"
#include "platform/fake/fake_platform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zx {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zx-log-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST(LogLine, KeepsEveryEntryOnOneBoundedLine) {
  const struct {
    const char* name;
    std::string line;
    std::string expected;
  } cases[] = {
      {"plain", "adapter opened", "T  [4242]  adapter opened\r\n"},
      {"line ends and controls", std::string("a\r\nb\tc\x7f") + '\0' + "d", "T  [4242]  a??b?c??d\r\n"},
      {"UTF-8 kept", "путь C:\\Пользователи", "T  [4242]  путь C:\\Пользователи\r\n"},
      {"cut", std::string(kMaxLogLine + 50, 'x'), "T  [4242]  " + std::string(kMaxLogLine, 'x') + "\r\n"},
      // "Д" is two bytes, "€" three: the one the limit splits goes whole.
      {"cut before a split letter", std::string(kMaxLogLine - 1, 'x') + "Дa",
       "T  [4242]  " + std::string(kMaxLogLine - 1, 'x') + "\r\n"},
      {"cut after a whole letter", std::string(kMaxLogLine - 2, 'x') + "Дa",
       "T  [4242]  " + std::string(kMaxLogLine - 2, 'x') + "Д\r\n"},
      {"cut before a split sign", std::string(kMaxLogLine - 2, 'x') + "€",
       "T  [4242]  " + std::string(kMaxLogLine - 2, 'x') + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LogLine("T", 4242, c.line), c.expected);
  }
  EXPECT_EQ(LogLine("T", 4294967295u, "x"), "T  [4294967295]  x\r\n");
}

TEST_F(LogFileTest, MakesItsFolderAndRotatesIntoOneOlderCopy) {
  constexpr std::uintmax_t kLimit = 1000;
  LogFile log(dir_ / "sub folder" / "zarvex.log", kLimit);
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(log.Append("2026-01-01 00:00:00.000", "line " + std::to_string(i)));
    EXPECT_LE(fs::file_size(log.path()), kLimit);
  }
  ASSERT_TRUE(fs::exists(log.old_path()));
  EXPECT_LE(fs::file_size(log.old_path()), kLimit);
  const std::string current = Read(log.path());
  const std::string old = Read(log.old_path());
  // The newest line is last in the current file; the older copy ends where it begins.
  EXPECT_NE(current.find("line 199\r\n"), std::string::npos);
  const std::string first = current.substr(current.find("line "), current.find("\r\n") - current.find("line "));
  const int first_number = std::stoi(first.substr(5));
  EXPECT_NE(old.find("line " + std::to_string(first_number - 1) + "\r\n"), std::string::npos);
  // Only the two files exist, nothing else accumulates.
  EXPECT_EQ(std::distance(fs::directory_iterator(log.path().parent_path()), fs::directory_iterator()), 2);
}

// Two copies of the program append to the same file; each line says whose it is.
TEST_F(LogFileTest, EveryLineNamesTheProcessThatWroteIt) {
  LogFile first(dir_ / "zarvex.log", 1000);
  LogFile second(dir_ / "zarvex.log", 1000, 77);
  EXPECT_EQ(LogFile::CurrentProcessId(), static_cast<std::uint32_t>(getpid()));
  ASSERT_TRUE(first.Append("T1", "start"));
  ASSERT_TRUE(second.Append("T2", "another copy is already running; this one ends"));
  ASSERT_TRUE(first.Append("T3", "end"));
  const std::string own = "[" + std::to_string(getpid()) + "]";
  EXPECT_EQ(Read(first.path()), "T1  " + own + "  start\r\n"
                                "T2  [77]  another copy is already running; this one ends\r\n"
                                "T3  " + own + "  end\r\n");
}

TEST_F(LogFileTest, AnUnwritablePlaceCostsOnlyTheLine) {
  std::ofstream(dir_ / "a file") << "x";
  LogFile log(dir_ / "a file" / "zarvex.log", 1000);
  EXPECT_FALSE(log.Append("T", "lost"));
}

// The recording platform lives through a whole fuzzing run: what it keeps of
// the log must not grow with every input.
TEST(FakePlatformLog, KeepsTheNewestLinesOnly) {
  FakePlatform platform;
  const std::size_t n = FakePlatform::kKeptLogLines + 5;
  for (std::size_t i = 0; i < n; ++i) platform.Log("line " + std::to_string(i));
  const auto lines = platform.LogLines();
  ASSERT_EQ(lines.size(), FakePlatform::kKeptLogLines);
  EXPECT_EQ(lines.front(), "line 5");
  EXPECT_EQ(lines.back(), "line " + std::to_string(n - 1));
}

}  // namespace
}  // namespace zx
