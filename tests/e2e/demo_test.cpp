// The demo as a newcomer meets it: with the simulator answering as the real
// adapter does, the tray icon goes red, yellow, green as it would in the car,
// and the adapter's mode report settles without the two sides talking in
// circles. Then tools/run-demo.sh itself, as make run starts it, typed at
// through its prompt: its port and options, a held touch, the collapsed and
// the quiet lines, and quit ending the program as "Выход" does. And the
// sample client beside it, leaving out what only repeats.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>

#include "tests/e2e/program_test.h"

#ifndef ZX_SOURCE_DIR
#define ZX_SOURCE_DIR "."
#endif

namespace zx::e2e {
namespace {

namespace fs = std::filesystem;
using Kind = sim::Event::Kind;

class DemoTest : public ProgramTest {
 protected:
  void ExpectIcon(const char* colour, const char* why) {
    const auto r = session().Probe({"tray-icons", "10", colour});
    EXPECT_EQ(r.status, 0) << why << ": " << r.Text();
  }
};

TEST_F(DemoTest, TheIconFollowsTheAdapterAndTheModeSettles) {
  ASSERT_NE(StartProgram(), nullptr);
  ExpectIcon("red", "no adapter attached");

  sim().Attach();
  ASSERT_EQ(ExpectOpenAndConfigure(sim(), 10s), "");
  ASSERT_TRUE(NextWrite(StatusWrite(), 5s)) << "no status request";
  ExpectIcon("yellow", "adapter open, status asked, no answer");

  // The answer selects the reported mode, which the program sends back once;
  // the answer to that carries the same mode and changes nothing more.
  sim().SetAutoAnswer(true);
  ASSERT_TRUE(sim().WaitFor([](const sim::Event& e) { return e.kind == Kind::kAnswer; }, 5s))
      << "the simulator did not answer the next status request";
  const auto mode = NextOf(Kind::kWrite, 5s);
  ASSERT_TRUE(mode);
  EXPECT_EQ(Hex(mode->payload), "FA 01") << "the reported mode \"CD CH\" was not taken";
  ExpectIcon("green", "the adapter reported its version");

  // From now on only the poll: status requests, each answered, no mode request.
  for (int i = 0; i < 2; ++i) {
    auto e = NextOf(Kind::kWrite, 5s);
    ASSERT_TRUE(e) << "the poll stopped";
    EXPECT_EQ(Hex(e->bytes), Hex(StatusWrite()));
  }
}

// With --no-repeats the client shows a report again only when it changed;
// every button press is shown.
TEST_F(DemoTest, SampleClientCanLeaveOutRepeatedReports) {
  sim().Attach();
  ASSERT_NE(StartProgram(), nullptr);
  ASSERT_EQ(ExpectOpenAndConfigure(sim(), 30s), "");
  auto client = session().Start(session().build().client, {"--no-repeats"});
  ASSERT_NE(client, nullptr);
  const auto connected =
      client->WaitLine([](const std::string& l) { return l.rfind("connected\t0x", 0) == 0; }, 30s);
  ASSERT_TRUE(connected) << "the sample client did not connect";
  EXPECT_NE(client->Lines()[*connected].find("\tthe program's main window"), std::string::npos)
      << client->Lines()[*connected];

  const Bytes version = {0xAF, 0x01, 0x05, 0x43};
  const Bytes map = {0xA1, 0x84, 0x02};
  for (const Bytes& frame : {version, version, version, map, version, Bytes{0xAF, 0x01, 0x06, 0x43}, map,
                             Bytes{0xA8, 0x3C}}) {
    sim().SendFrame(frame);
  }
  ASSERT_TRUE(client->WaitLine([](const std::string& l) { return l.rfind("03A83C", 0) == 0; }, 20s, *connected))
      << testing::PrintToString(client->Lines());
  std::vector<std::string> texts;
  for (const auto& line : client->Lines())
    if (line.rfind("0", 0) == 0 && line.rfind("03A5", 0) != 0) texts.push_back(line.substr(0, line.find('\t')));
  EXPECT_EQ(texts, (std::vector<std::string>{"04AF0105", "04A18402", "04AF0106", "04A18402", "03A83C"}));

  // The answer to a "status" typed now is shown though it repeats the last
  // version report; the one after it is left out again.
  client->WriteLine("status");
  ASSERT_TRUE(client->WaitLine([](const std::string& l) { return l.rfind("status asked", 0) == 0; }, 20s))
      << testing::PrintToString(client->Lines());
  for (const Bytes& frame : {Bytes{0xAF, 0x01, 0x06, 0x43}, Bytes{0xAF, 0x01, 0x06, 0x43}, Bytes{0xA8, 0x3D}})
    sim().SendFrame(frame);
  ASSERT_TRUE(client->WaitLine([](const std::string& l) { return l.rfind("03A83D", 0) == 0; }, 20s, *connected))
      << testing::PrintToString(client->Lines());
  texts.clear();
  for (const auto& line : client->Lines())
    if (line.rfind("0", 0) == 0 && line.rfind("03A5", 0) != 0) texts.push_back(line.substr(0, line.find('\t')));
  EXPECT_EQ(texts, (std::vector<std::string>{"04AF0105", "04A18402", "04AF0106", "04A18402", "03A83C", "04AF0106",
                                             "03A83D"}));
  client->CloseStdin();
  EXPECT_TRUE(client->WaitExit(20s));
}

// A loopback port nobody listens on at the moment.
std::uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  std::uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

// How often `line` came, from the prompt's output: a run of the same line is
// shown once and then, when it ends, as "line (xN)".
std::size_t Times(const std::vector<std::string>& lines, const std::string& line) {
  std::size_t n = 0;
  const std::regex counted(std::regex_replace(line, std::regex(R"([\[\]().*+?^$\\|{}])"), R"(\$&)") +
                           R"( \(x(\d+)\))");
  for (const auto& l : lines) {
    std::smatch m;
    if (l == line) {
      ++n;
    } else if (std::regex_match(l, m, counted)) {
      n += std::stoul(m[1]) - 1;
    }
  }
  return n;
}

// tools/run-demo.sh in this session: its display and prefix, a folder of its
// own to run from, the builds under test, and a port of its own.
class DemoScriptTest : public ProgramTest {
 protected:
  std::unique_ptr<Child> StartDemo(const std::vector<std::string>& args,
                                   const std::vector<std::string>& more_env = {}) {
    port_ = FreePort();
    std::vector<std::string> env = session().WineEnv();
    std::vector<std::string> overrides = {
        "ZX_SIM_PORT=" + std::to_string(port_),
        "ZX_DEMO_PREFIX=" + session().prefix().string(),
        "ZX_DEMO_RUN=" + (session().work_dir() / "demo").string(),
        "ZX_WIN_DIR=" + session().build().exe.parent_path().string(),
        // This test runs from build/native/tests/e2e: the simulator is in build/native/sim.
        "ZX_NATIVE_DIR=" + fs::canonical("/proc/self/exe").parent_path().parent_path().parent_path().string(),
    };
    overrides.insert(overrides.end(), more_env.begin(), more_env.end());
    for (const auto& o : overrides) {
      const std::string name = o.substr(0, o.find('=') + 1);
      std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
      env.push_back(o);
    }
    std::vector<std::string> argv = {fs::path(ZX_SOURCE_DIR) / "tools" / "run-demo.sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string error;
    auto demo = Child::Spawn({argv, env, session().work_dir(), session().work_dir() / "run-demo.log", true, true, -1},
                             &error);
    if (!demo) ADD_FAILURE() << "cannot start run-demo.sh: " << error;
    return demo;
  }

  // The first line from `from` on that starts with `start`; its index.
  std::optional<size_t> Line(Child& demo, const std::string& start, Ms timeout, size_t from = 0) {
    return demo.WaitLine([&](const std::string& l) { return l.rfind(start, 0) == 0; }, timeout, from);
  }

  std::uint16_t port_ = 0;
};

TEST_F(DemoScriptTest, TakesItsPortAndOptionsAndQuitEndsTheProgramAsExitDoes) {
  auto demo = StartDemo({"--no-answer"});
  ASSERT_NE(demo, nullptr);
  ASSERT_TRUE(Line(*demo, "listening on 127.0.0.1:" + std::to_string(port_), 30s))
      << "not on ZX_SIM_PORT: " << testing::PrintToString(demo->Lines());
  ASSERT_TRUE(Line(*demo, "connected", 90s)) << "the program did not connect";
  demo->WriteLine("answer");
  const auto answer = Line(*demo, "answer ", 10s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(demo->Lines()[*answer], "answer off, version 1.5 C") << "--no-answer did not reach the simulator";

  // Quiet: the status poll and its answer are left out; the mode request the
  // answer brings is not.
  demo->WriteLine("quiet on");
  demo->WriteLine("answer on");
  demo->WriteLine("attach");
  const auto mode = Line(*demo, "CmdMode FA 01", 30s, *answer);
  ASSERT_TRUE(mode) << testing::PrintToString(demo->Lines());
  ASSERT_TRUE(Line(*demo, "opened \"Zarvex adapter\"", 0ms, *answer));
  const auto shown = demo->Lines();
  for (size_t i = *answer; i < *mode; ++i) {
    const std::string& l = shown[i];
    EXPECT_TRUE(l.rfind("CmdStatus", 0) != 0 && l.rfind("answer to CmdStatus", 0) != 0) << "shown while quiet: " << l;
  }

  // quit: the program is asked to close, ends with its end line, and the
  // script ends after it.
  demo->WriteLine("quit");
  const auto status = demo->WaitExit(60s);
  ASSERT_TRUE(status) << "run-demo.sh did not end after quit";
  EXPECT_EQ(*status, 0);
  const auto log = session().SupportLog();
  ASSERT_FALSE(log.empty());
  // One process's lines, from its start to its end (the link thread may add
  // its close after the end line).
  const std::regex line(R"(\S+ \S+  \[(\d+)\]  (.*))");
  std::smatch first;
  ASSERT_TRUE(std::regex_match(log.front(), first, line)) << log.front();
  EXPECT_EQ(first[2], "start, version 4.02");
  bool ended = false;
  for (const auto& l : log) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    EXPECT_EQ(m[1], first[1]) << "another process: " << l;
    ended |= m[2] == "end";
  }
  EXPECT_TRUE(ended) << "the program did not end as \"Выход\" ends it: " << testing::PrintToString(log);
}

TEST_F(DemoScriptTest, AHeldTouchRightClicksOnceAndRepeatsCollapse) {
  ASSERT_TRUE(session().RegSet("Software\\Velmora\\Zarvex Adapter", {{{"sz", "RB_Enable", "1"}, {"sz", "RBTime", "1"}}}));
  auto demo = StartDemo({});
  ASSERT_NE(demo, nullptr);
  ASSERT_TRUE(Line(*demo, "connected", 90s)) << "the program did not connect";
  demo->WriteLine("attach");
  const auto opened = Line(*demo, "opened \"Zarvex adapter\"", 20s);
  ASSERT_TRUE(opened);

  // Held still, the finger gives its right click (beep 2) after the hold
  // time: the program needs a report after the press to start the period,
  // which only a repeating touch gives. Holding on gives no second one.
  demo->WriteLine("touch 128 128");
  const std::string beep2 = "CmdBeep F0 02  [0F 0F F0 02 0E 04 00]";
  const auto clicked = Line(*demo, beep2, 20s);
  ASSERT_TRUE(clicked) << "no right click: the touch did not repeat; " << testing::PrintToString(demo->Lines());
  // Two status polls later, two hold times have passed with the finger down.
  size_t polls = 0, seen = *clicked + 1;
  const auto deadline = Clock::now() + 20s;
  while (polls < 2 && Clock::now() < deadline) {
    auto next = demo->WaitLine([](const std::string& l) { return l.rfind("CmdStatus", 0) == 0; }, 5s, seen);
    if (!next) continue;
    ++polls;
    seen = *next + 1;
  }
  EXPECT_EQ(polls, 2u);
  EXPECT_EQ(Times(demo->Lines(), beep2), 1u) << "a held touch right-clicked again";
  demo->WriteLine("release");

  // Unplugged with another device present, the program keeps trying to open:
  // one line, then its count when the run ends (here at the next command).
  demo->WriteLine("detach");
  demo->WriteLine("other on");
  ASSERT_TRUE(Line(*demo, "open refused \"Zarvex adapter\"", 20s, *opened));
  // The icon turns red at the poll after the close; the retries go on meanwhile.
  const auto red = session().Probe({"tray-icons", "20", "red"});
  EXPECT_EQ(red.status, 0) << red.Text();
  demo->WriteLine("answer");
  const auto counted = Line(*demo, "open refused \"Zarvex adapter\" (x", 20s, *opened);
  EXPECT_TRUE(counted) << testing::PrintToString(demo->Lines());
  EXPECT_GE(Times(demo->Lines(), "open refused \"Zarvex adapter\""), 2u);
  const auto lines = demo->Lines();
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_NE(lines[i], lines[i - 1]) << "line " << i << " not collapsed";
  demo->WriteLine("quit");
  EXPECT_TRUE(demo->WaitExit(60s));
}

// make run as a Russian user starts it, on a machine that never generated
// that locale (the demo compiles it for Wine): the tray menu is Russian, and
// its "Выход" ends the demo, not only the program, with a line that says so.
TEST_F(DemoScriptTest, RussianLangGivesTheRussianMenuAndItsExitEndsTheDemo) {
  auto demo = StartDemo({}, {"LANG=ru_RU.UTF-8", "LC_ALL="});
  ASSERT_NE(demo, nullptr);
  ASSERT_TRUE(Line(*demo, "connected", 120s)) << testing::PrintToString(demo->Lines());
  PickTrayItem("Выход");
  const auto status = demo->WaitExit(60s);
  ASSERT_TRUE(status) << "the demo goes on after the program ended: " << testing::PrintToString(demo->Lines());
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(Line(*demo, "run-demo: zarvex.exe has ended", 0ms)) << testing::PrintToString(demo->Lines());
}

}  // namespace
}  // namespace zx::e2e
