// The demo as a newcomer meets it: with the simulator answering as the real
// adapter does, the tray icon goes red, yellow, green as it would in the car,
// and the adapter's mode report settles without the two sides talking in
// circles.
#include "tests/e2e/program_test.h"

namespace zx::e2e {
namespace {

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

}  // namespace
}  // namespace zx::e2e
