// The ignition goes off and on: the real program told of a sleep and a wake
// through its window, as Windows tells it, while the adapter goes away with
// the USB bus and comes back after the wake. Before the sleep the finger's
// button comes up and the adapter is closed; after the wake the program finds
// the adapter again without a box and the tray turns green once it answers.
#include "tests/e2e/program_test.h"

namespace zx::e2e {
namespace {

using Kind = sim::Event::Kind;

const std::string kMainClass = "TForm1";
const std::string kMainCaption = "Настройка Zarvex interface";
// WM_POWERBROADCAST and its reports.
const std::string kPowerBroadcast = "0x218";
const std::string kSuspend = "0x4";           // PBT_APMSUSPEND
const std::string kResumeAutomatic = "0x12";  // PBT_APMRESUMEAUTOMATIC

class PowerTest : public ProgramTest {
 protected:
  void Power(const std::string& report) {
    const auto r = session().Probe({"send-message", kMainClass, kMainCaption, kPowerBroadcast, report});
    ASSERT_EQ(r.status, 0) << r.Text();
  }
  // Whether the watched input holds a button event of `kind` ("ldown", "lup").
  static bool Saw(const Child& watch, const std::string& kind) {
    for (const auto& line : watch.Lines()) {
      const auto f = Fields(line);
      if (f.size() >= 2 && f[0] == "mouse" && f[1] == kind) return true;
    }
    return false;
  }
};

TEST_F(PowerTest, SleepReleasesTheTouchAndClosesTheAdapterAndTheWakeFindsItAgain) {
  auto watch = StartWatchingInput({{"sz", "XRez", "1"}, {"sz", "YRez", "1"}});
  ASSERT_NE(watch, nullptr);
  sim().SendFrame({0xA0, 100, 155});
  ASSERT_TRUE(watch->WaitLine([](const std::string& l) { return l.rfind("mouse\tldown", 0) == 0; }, 10s));

  Power(kSuspend);
  EXPECT_TRUE(NextOf(Kind::kClose, 5s)) << "the adapter was not closed before the sleep";
  EXPECT_TRUE(watch->WaitLine([](const std::string& l) { return l.rfind("mouse\tlup", 0) == 0; }, 5s))
      << "the finger's button stayed down over the sleep";

  // The bus is gone while the PC sleeps, and only another device is there
  // right after the wake; the adapter comes back a moment later.
  sim().Detach();
  sim().AttachOther(true);
  sim().SetAutoAnswer(true);
  Power(kResumeAutomatic);
  EXPECT_TRUE(NextOf(Kind::kOpenFailed, 10s)) << "the program did not look for the adapter after the wake";
  sim().AttachOther(false);
  sim().Attach();
  EXPECT_TRUE(NextOf(Kind::kOpen, 10s)) << "the adapter was not opened again after the wake";
  const auto green = session().Probe({"tray-icons", "10", "green"});
  EXPECT_EQ(green.status, 0) << "the adapter does not answer after the wake: " << green.Text();
  const auto box = session().Probe({"find-window", "#32770", "-", "0"});
  EXPECT_NE(box.status, 0) << "a box came up: " << box.Text();
  EXPECT_FALSE(Saw(*watch, "rdown")) << "a right click came from the touch cut off by the sleep";
}

}  // namespace
}  // namespace zx::e2e
