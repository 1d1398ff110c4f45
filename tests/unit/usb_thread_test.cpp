#include "link/usb_thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "link/messages.h"
#include "tests/unit/eventually.h"
#include "tests/unit/fake_d2xx.h"

namespace zx::link {
namespace {

using test::FakeD2xx;
using test::Hex;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Not;
using Log = std::vector<std::string>;

// The support log's facts, for the tests beside its story
// (SupportLogNamesEachOpenAndCloseWithItsReason, which holds the wording): a
// line's subject and the word that gives its reason.
::testing::Matcher<const std::string&> Opened() { return ::testing::StartsWith("adapter opened"); }
::testing::Matcher<const std::string&> NotOpened(const std::string& why) {
  return ::testing::AllOf(::testing::StartsWith("adapter not opened"), ::testing::HasSubstr(why));
}
::testing::Matcher<const std::string&> ClosedFor(const std::string& why) {
  return ::testing::AllOf(::testing::StartsWith("adapter closed"), ::testing::HasSubstr(why));
}

const std::string kAdapter = "Zarvex adapter";
const std::string kList = "FT_ListDevices(0x80000000)";
const std::string kOpenCall = "FT_OpenEx(\"Zarvex adapter\",2)";
const Log kLine = {"FT_OpenEx(\"Zarvex adapter\",2)", "FT_SetBaudRate(19200)",
                   "FT_SetDataCharacteristics(8,0,0)", "FT_SetFlowControl(0,0x11,0x13)",
                   "FT_ResetDevice()", "FT_SetTimeouts(100,100)"};
const Log kChip = {"FT_SetChars(0x4,1,0x0,0)", "FT_SetLatencyTimer(2)"};
const Log kSignal = {"FT_SetEventNotification(1)"};
const Log kClose = {"FT_Close()"};
const char kStatusFrame[] = "0F 0F F5 01 0A 04 00";
const char kBeepFrame[] = "0F 0F F0 01 05 0F 04 00";

// The bytes written for a request.
std::string FrameOf(std::uint8_t code, std::uint8_t arg) {
  const std::uint8_t payload[] = {code, arg};
  const std::vector<std::uint8_t> wire = EncodeFrame(payload);
  return test::HexText(wire.data(), wire.size());
}

Log Cat(std::initializer_list<Log> parts) {
  Log out;
  for (const Log& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Log Repeat(const Log& part, int times) {
  Log out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// How the link under test waits.
enum class Waits {
  kSleeps,       // no port of the platform's: plain sleeps; a driver with every call
  kPlainDriver,  // a port with a driver event; a driver without the optional calls
  kEvents,       // a port with a driver event; a driver with every call
};

using Woken = WaitPort::Woken;
struct Wake {
  Woken why;
  std::uint32_t after_ms;
  bool operator==(const Wake&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Wake& w) {
  const char* why[] = {"driver", "wake", "timeout"};
  return os << why[static_cast<int>(w.why)] << " after " << w.after_ms << " ms";
}

// Runs the thread body on the test thread. The waits drive the script: each
// step runs at the next wait of its kind (Poll: a wait while the adapter is
// closed, before a look at the device list or while suspended; Idle: a wait
// for bytes while it is open) once every scripted byte has been read; when no
// step is left the next wait sets the termination request. A step happens
// 1 ms into a wait of a port: a wait that it signals or wakes ends there, any
// other runs to its time-out. The script's clock (hooks.now) moves by what
// each wait took.
class LinkTest : public ::testing::Test {
 public:
  struct Stuck {};
  struct Step {
    bool idle;
    std::function<void()> fn;
  };
  static Step Poll(std::function<void()> fn = {}) { return {false, std::move(fn)}; }
  static Step Idle(std::function<void()> fn = {}) { return {true, std::move(fn)}; }

  // The script's port: records waits, keeps wake-ups and driver signals as an
  // auto-reset event does.
  class ScriptPort : public WaitPort, public test::FakeEvent {
   public:
    explicit ScriptPort(LinkTest& t) : t_(t) {}
    void Sleep(std::uint32_t ms) override { t_.OnWait("Sleep", false, ms); }
    Woken Wait(std::uint32_t ms) override {
      if (!driver_ && !wake_) {
        // With the adapter open this is the idle byte wait; otherwise a wait
        // before a look at the device list.
        const bool idle = t_.fake_.open();
        t_.OnWait("Wait", idle, ms);
        const Woken why = driver_ ? Woken::kDriver : wake_ ? Woken::kWake : Woken::kTimeout;
        const struct Wake w{why, why == Woken::kTimeout ? ms : 1};
        (idle ? t_.woke_ : t_.looked_).push_back(w);
        t_.now_ms_ += w.after_ms;
      }
      if (driver_.exchange(false)) return Woken::kDriver;
      if (wake_.exchange(false)) return Woken::kWake;
      return Woken::kTimeout;
    }
    void Wake() override { wake_ = true; }
    void* DriverEvent() override { return static_cast<test::FakeEvent*>(this); }
    void Set() override { driver_ = true; }

   private:
    LinkTest& t_;
    std::atomic<bool> driver_{false};
    std::atomic<bool> wake_{false};
  };

  USBThread& link() {
    if (!link_) {
      USBThread::Hooks hooks;
      hooks.deliver = [this] { OnDeliver(); };
      if (mode_ == Waits::kSleeps)
        hooks.sleep = [this](std::uint32_t ms) {
          OnWait("Sleep", fake_.open(), ms);
          now_ms_ += ms;
        };
      else
        hooks.wait = port_ = std::make_shared<ScriptPort>(*this);
      hooks.now = [this] { return now_ms_; };
      hooks.note = [this](const char* what) { notes_.push_back(what); };
      hooks.log = [this](const std::string& line) { log_.push_back(line); };
      hooks.transition = [this](bool open) { transitions_.push_back(open); };
      d2xx::Functions table = FakeD2xx::table(mode_ != Waits::kPlainDriver);
      if (edit_table_) edit_table_(table);
      link_ = std::make_unique<USBThread>(table, std::move(hooks));
    }
    return *link_;
  }

  // A wait of `ms` and the look at the device list after it, as this mode
  // waits; `n` of them.
  Log Look(std::uint32_t ms = USBThread::kPollMs) const {
    return {std::string(mode_ == Waits::kSleeps ? "Sleep(" : "Wait(") + std::to_string(ms) + ")", kList};
  }
  Log Looks(int n, std::uint32_t ms) const { return Repeat(Look(ms), n); }
  // A wait with no look after it.
  std::string WaitOf(std::uint32_t ms) const { return Look(ms)[0]; }

  // The open and configuration calls, and one idle wait, as this mode makes them.
  Log Open() const {
    switch (mode_) {
      case Waits::kSleeps: return Cat({kLine, kChip});
      case Waits::kPlainDriver: return kLine;
      case Waits::kEvents: break;
    }
    return Cat({kLine, kChip, kSignal});
  }
  Log IdleWait() const {
    switch (mode_) {
      case Waits::kSleeps: return {"Sleep(5)"};
      case Waits::kPlainDriver: return {"Wait(5)"};
      case Waits::kEvents: break;
    }
    return {"Wait(500)"};
  }

  void Run(std::vector<Step> steps) {
    steps_.assign(steps.begin(), steps.end());
    try {
      link().Execute();
    } catch (const Stuck&) {
      // Thrown by a wait to get out of a body that ignores termination.
      ADD_FAILURE() << "the thread body did not end";
    }
  }

  void OpenAdapter() {
    fake_.Attach(kAdapter);
    link().LinkEnabled = 1;
  }

  // The timeline without the per-byte queue polls and reads.
  Log Calls() const {
    Log out;
    for (const auto& c : fake_.calls())
      if (c != "FT_GetQueueStatus()" && c != "FT_Read(1)") out.push_back(c);
    return out;
  }

  std::vector<std::string> Writes() const {
    std::vector<std::string> out;
    for (const auto& w : fake_.writes()) out.push_back(test::HexText(w.data(), w.size()));
    return out;
  }

  void TearDown() override {
    EXPECT_EQ(fake_.misuse(), 0) << "driver called with a wrong or closed handle";
    EXPECT_FALSE(fake_.open()) << "adapter left open";
    EXPECT_EQ(link().DeviceOpen.load(), 0);
  }

  Waits mode_ = Waits::kEvents;
  void (*edit_table_)(d2xx::Functions&) = nullptr;
  FakeD2xx fake_;
  std::shared_ptr<ScriptPort> port_;
  std::vector<std::string> delivered_;  // RxBuf at each hand-over, zeros trimmed
  std::vector<Wake> woke_;              // how each idle wait of the port ended
  std::vector<Wake> looked_;            // how each wait of the port before a device look ended
  std::uint64_t now_ms_ = 0;            // the script's clock: what the waits took
  std::vector<std::string> notes_;
  std::function<void()> on_deliver_;
  Log log_;  // the support log's lines
  std::vector<bool> transitions_;  // what the transition hook was told

 private:
  void OnDeliver() {
    const auto& rx = link_->RxBuf;
    std::size_t n = rx.size();
    while (n > 0 && rx[n - 1] == 0) --n;
    delivered_.push_back(test::HexText(rx.data(), n));
    fake_.Note("Deliver");
    if (on_deliver_) on_deliver_();
  }

  void OnWait(const char* what, bool idle, std::uint32_t ms) {
    fake_.Note(std::string(what) + "(" + std::to_string(ms) + ")");
    if (++sleeps_ > 10000) throw Stuck{};
    if (fake_.pending() != 0) return;
    if (steps_.empty()) {
      link_->Terminate();
      return;
    }
    if (steps_.front().idle != idle) return;
    auto fn = std::move(steps_.front().fn);
    steps_.pop_front();
    if (fn) fn();
  }

  std::unique_ptr<USBThread> link_;
  std::deque<Step> steps_;
  int sleeps_ = 0;
};

// One scripted run, for tables of cases.
struct LinkScript : LinkTest {
  void TestBody() override {}
};

// The link's life cycle holds whichever way it waits.
class LinkModeTest : public LinkTest, public ::testing::WithParamInterface<Waits> {
 protected:
  LinkModeTest() { mode_ = GetParam(); }
};

std::string WaitsName(const ::testing::TestParamInfo<Waits>& info) {
  const char* names[] = {"Sleeps", "PlainDriver", "Events"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Waits, LinkModeTest,
                         ::testing::Values(Waits::kSleeps, Waits::kPlainDriver, Waits::kEvents), WaitsName);

TEST_P(LinkModeTest, OpensAndConfiguresThenServes) {
  OpenAdapter();
  std::int32_t open_while_serving = 0;
  Run({Idle([&] { open_while_serving = link().DeviceOpen.load(); })});

  EXPECT_EQ(open_while_serving, -1);
  EXPECT_THAT(fake_.calls(), ElementsAreArray(Cat({Look(), Open(), {"FT_GetQueueStatus()"}, IdleWait(),
                                                   {"FT_GetQueueStatus()"}, IdleWait(), kClose})));
}

// The idle wait of a driver that signals received bytes: what ends it, and
// what the link does next.
TEST(LinkEventWait, EndsOnBytesRequestsAndTerminationAndTheWatchdogCatchesTheRest) {
  const Log wait = {"Wait(500)"};
  struct Case {
    const char* name;
    bool lose_signals;
    std::function<void(LinkScript&)> during_wait;  // 1 ms into the first idle wait
    Wake first;                                  // how that wait ended
    Log after;                                   // the timeline after it
    std::vector<std::string> delivered;
  };
  const Case cases[] = {
      {"bytes arrive", false, [](LinkScript& t) { t.fake_.Arrive(Hex("0F 0F A1 84 02 D9 04")); },
       {Woken::kDriver, 1}, Cat({{"Deliver"}, wait, kClose}), {"A1 84 02 D9"}},
      {"request placed", false, [](LinkScript& t) { t.link().PlaceRequest(0xF5, 0x01); },
       {Woken::kWake, 1}, Cat({{"FT_Write(0F 0F F5 01 0A 04 00)"}, wait, kClose}), {}},
      {"wake with nothing queued", false, [](LinkScript& t) { t.port_->Wake(); },
       {Woken::kWake, 1}, Cat({wait, kClose}), {}},
      {"signal lost", true, [](LinkScript& t) { t.fake_.Arrive(Hex("0F 0F A1 84 02 D9 04")); },
       {Woken::kTimeout, 500}, Cat({{"Deliver"}, wait, kClose}), {"A1 84 02 D9"}},
      {"unplugged", false, [](LinkScript& t) { t.fake_.Unplug(); },
       {Woken::kTimeout, 500}, Cat({kClose, {"Wait(10)", kList}}), {}},
      {"termination", false, [](LinkScript& t) { t.link().Terminate(); },
       {Woken::kWake, 1}, kClose, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkScript t;
    t.OpenAdapter();
    t.fake_.LoseSignals(c.lose_signals);
    t.Run({LinkTest::Idle([&] { c.during_wait(t); })});
    ASSERT_FALSE(t.woke_.empty());
    EXPECT_EQ(t.woke_[0], c.first);
    EXPECT_THAT(t.Calls(), ElementsAreArray(Cat({t.Look(), t.Open(), wait, c.after})));
    EXPECT_THAT(t.delivered_, ElementsAreArray(c.delivered));
    t.TearDown();
  }
}

// The chip's settings and the driver's signal are optional: a driver that
// lacks or refuses one still serves, and a refusal is told once per run.
TEST(LinkOptionalCalls, MissingOrRefusedCallsLeaveTheLinkServing) {
  using Field = d2xx::Functions;
  struct Case {
    const char* name;
    void (*erase)(Field&);
    const char* refuse;
    Log open;         // after the line settings
    const char* idle;  // the idle wait
    int notes;         // over two opens
  };
  const Case cases[] = {
      {"no FT_SetChars", [](Field& f) { f.FT_SetChars = nullptr; }, nullptr,
       {"FT_SetLatencyTimer(2)", "FT_SetEventNotification(1)"}, "Wait(500)", 0},
      {"no FT_SetLatencyTimer", [](Field& f) { f.FT_SetLatencyTimer = nullptr; }, nullptr,
       {"FT_SetChars(0x4,1,0x0,0)", "FT_SetEventNotification(1)"}, "Wait(500)", 0},
      {"no FT_SetEventNotification", [](Field& f) { f.FT_SetEventNotification = nullptr; }, nullptr, kChip,
       "Wait(5)", 0},
      {"FT_SetChars refused", nullptr, "FT_SetChars", Cat({kChip, kSignal}), "Wait(500)", 1},
      {"FT_SetLatencyTimer refused", nullptr, "FT_SetLatencyTimer", Cat({kChip, kSignal}), "Wait(500)", 1},
      {"FT_SetEventNotification refused", nullptr, "FT_SetEventNotification", Cat({kChip, kSignal}),
       "Wait(5)", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkScript t;
    t.edit_table_ = c.erase;
    if (c.refuse) t.fake_.Refuse(c.refuse);
    t.OpenAdapter();
    // A bad frame ends the first serving phase, so the adapter is opened twice.
    t.Run({LinkTest::Idle([&] { t.fake_.Arrive(Hex("0F 0F A1 84 02 00 04")); }), LinkTest::Poll()});
    const Log one = Cat({kLine, c.open, {c.idle}, kClose});
    EXPECT_THAT(t.Calls(), ElementsAreArray(Cat({t.Look(), one, t.Look(), one})));
    EXPECT_EQ(t.notes_.size(), static_cast<std::size_t>(c.notes));
    t.TearDown();
  }
}

struct WaitingCase {
  const char* name;
  const char* device;  // nullptr: nothing attached
  std::uint8_t enabled;
  Log expected;
};

TEST(LinkWaiting, WaitsWithoutOpeningTheAdapter) {
  const WaitingCase cases[] = {
      // Nothing listed: a look a second after the first.
      {"no device", nullptr, 1, {"Sleep(10)", kList, "Sleep(1000)", kList, "Sleep(1000)", kList}},
      {"link not enabled", "Zarvex adapter", 0, Repeat({"Sleep(10)", kList}, 3)},
      // Listed but refused: the retries slow down.
      {"other device", "USB Serial Port", 1,
       {"Sleep(10)", kList, kOpenCall, "Sleep(250)", kList, kOpenCall, "Sleep(500)", kList}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkScript t;
    t.mode_ = Waits::kSleeps;
    std::int32_t device_open = 0;
    const auto look = [&] { device_open |= t.link().DeviceOpen.load(); };
    if (c.device) t.fake_.Attach(c.device);
    t.link().LinkEnabled = c.enabled;
    // Ends at the third sleep.
    t.Run({LinkTest::Poll(look), LinkTest::Poll(look)});
    EXPECT_THAT(t.fake_.calls(), ElementsAreArray(c.expected));
    EXPECT_EQ(device_open, 0);
    t.TearDown();
  }
}

TEST_P(LinkModeTest, OpensAtTheFirstPollAfterLinkEnabled) {
  fake_.Attach(kAdapter);
  Run({Poll(), Poll([&] { link().LinkEnabled = 1; })});
  EXPECT_THAT(Calls(), ElementsAreArray(Cat({Look(), Look(), Open(), IdleWait(), kClose})));
}

TEST_P(LinkModeTest, RequestPlacedWhileClosedGoesOutAfterOpen) {
  link().LinkEnabled = 1;
  link().PlaceRequest(0xF0, 0x01);
  Run({Poll(), Poll([&] { fake_.Attach(kAdapter); })});

  EXPECT_THAT(Calls(), ElementsAreArray(Cat({Look(), Look(1000), Open(), {"FT_Write(0F 0F F0 01 05 0F 04 00)"},
                                             IdleWait(), kClose})));
  EXPECT_FALSE(link().RequestWaiting());
}

// A mode click followed at once by a beep, and a beep followed by the status
// poll: every request reaches the wire once, in the order placed, each its own
// frame; a status request already waiting is not asked twice.
TEST_P(LinkModeTest, EveryRequestGoesOutOnceInTheOrderPlaced) {
  OpenAdapter();
  Run({Idle([&] {
         link().PlaceRequest(CmdMode, 0x02);
         link().PlaceRequest(CmdBeep, 0x01);
         link().PlaceRequest(CmdStatus, 0x01);
         link().PlaceRequest(CmdStatus, 0x01);
       }),
       Idle([&] {
         link().PlaceRequest(CmdBeep, 0x02);
         link().PlaceRequest(CmdStatus, 0x01);
       })});
  EXPECT_THAT(Writes(), ElementsAre(FrameOf(CmdMode, 0x02), kBeepFrame, kStatusFrame, FrameOf(CmdBeep, 0x02),
                                    kStatusFrame));
  EXPECT_FALSE(link().RequestWaiting());
}

// Requests pile up faster than the link writes them: the 17th makes the
// waiting status request give way, the 18th the oldest beep; the log says so
// once.
TEST_F(LinkTest, AFullQueueDropsTheStatusRequestFirstAndSaysSoOnce) {
  OpenAdapter();
  Run({Idle([&] {
    link().PlaceRequest(CmdStatus, 0x01);
    for (int i = 0; i < 15; ++i) link().PlaceRequest(CmdBeep, static_cast<std::uint8_t>(i));
    EXPECT_THAT(log_, ElementsAre(Opened()));
    link().PlaceRequest(CmdMode, 0x03);
    link().PlaceRequest(CmdMode, 0x04);
  })});
  std::vector<std::string> expected;
  for (int i = 1; i < 15; ++i) expected.push_back(FrameOf(CmdBeep, static_cast<std::uint8_t>(i)));
  expected.push_back(FrameOf(CmdMode, 0x03));
  expected.push_back(FrameOf(CmdMode, 0x04));
  EXPECT_THAT(Writes(), ElementsAreArray(expected));
  EXPECT_THAT(log_, ElementsAre(Opened(),
                                AllOf(::testing::StartsWith("request queue full"), ::testing::HasSubstr("F5 01")),
                                ClosedFor("ending")));
}

TEST_P(LinkModeTest, RequestPlacedDuringASendStaysPending) {
  OpenAdapter();
  bool placed = false;
  fake_.OnWrite([&] {
    if (!placed) link().PlaceRequest(0xF0, 0x01);
    placed = true;
  });
  Run({Idle([&] { link().PlaceRequest(0xF5, 0x01); }), Idle()});
  EXPECT_THAT(Writes(), ElementsAre(kStatusFrame, kBeepFrame));
}

TEST_P(LinkModeTest, DeliversGoodFramesAndWritesABeepPlacedDuringTheHandOver) {
  OpenAdapter();
  // Two frames back to back, noise between them: the beep must leave before
  // the second frame's first byte is read.
  fake_.Arrive(Hex("00 0F 0F A1 84 02 D9 04 00 33 0F 0F A0 05 04 05 0F 4D 04"));
  on_deliver_ = [&] {
    if (delivered_.size() != 1) return;
    link().PlaceRequest(CmdMode, 0x02);
    link().PlaceRequest(CmdBeep, 0x01);
  };
  Run({});

  EXPECT_THAT(delivered_, ElementsAre("A1 84 02 D9", "A0 04 0F 4D"));
  const Log calls = fake_.calls();
  const auto first = std::find(calls.begin(), calls.end(), "Deliver");
  ASSERT_NE(first, calls.end());
  ASSERT_LT(first + 2, calls.end());
  EXPECT_EQ(first[1], "FT_Write(" + FrameOf(CmdMode, 0x02) + ")");
  EXPECT_EQ(first[2], "FT_Write(0F 0F F0 01 05 0F 04 00)");
  EXPECT_THAT(Writes(), ElementsAre(FrameOf(CmdMode, 0x02), kBeepFrame));
}

TEST_P(LinkModeTest, BadChecksumClosesAndReopensWithFullConfiguration) {
  OpenAdapter();
  Run({Idle([&] { fake_.Arrive(Hex("0F 0F A1 84 02 00 04")); }), Poll()});
  EXPECT_TRUE(delivered_.empty());
  EXPECT_THAT(Calls(), ElementsAreArray(Cat({Look(), Open(), IdleWait(), kClose, Look(), Open(), IdleWait(), kClose})));
}

TEST_P(LinkModeTest, UnplugClosesAndReplugReopens) {
  OpenAdapter();
  std::int32_t open_after_unplug = -1;
  Run({Idle([&] { fake_.Unplug(); }), Poll([&] { open_after_unplug = link().DeviceOpen.load(); }),
       Poll([&] { fake_.Attach(kAdapter); })});

  EXPECT_EQ(open_after_unplug, 0);
  // Nothing listed after the unplug: the next look a second later.
  EXPECT_THAT(Calls(), ElementsAreArray(
                           Cat({Look(), Open(), IdleWait(), kClose, Look(), Look(1000), Open(), IdleWait(), kClose})));
}

// The client's release closes the adapter at once, the bus silent or not; a
// frame half read is dropped. Nothing opens until the flag comes back.
TEST_P(LinkModeTest, ReleaseClosesAtOnceWhateverTheBusDoes) {
  struct Case {
    const char* name;
    const char* bytes;  // on the line when the release comes
  };
  const Case cases[] = {{"silent bus", ""}, {"in the middle of a frame", "0F 0F A1 84"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkScript t;
    t.mode_ = GetParam();
    t.OpenAdapter();
    std::uint64_t released_at = 0, closed_at = 0;
    t.link();
    t.transitions_.clear();
    t.Run({LinkTest::Idle([&] {
             if (*c.bytes) t.fake_.Arrive(Hex(c.bytes));
           }),
           LinkTest::Idle([&] {
             released_at = t.now_ms_;
             t.link().SetLinkEnabled(false);
           }),
           LinkTest::Poll([&] { closed_at = t.now_ms_; }), LinkTest::Poll()});
    EXPECT_TRUE(t.delivered_.empty());
    EXPECT_LE(closed_at - released_at, 200u);
    EXPECT_THAT(t.Calls(), ElementsAreArray(Cat({t.Look(), t.Open(), t.IdleWait(), t.IdleWait(), kClose, t.Looks(3, 10)})));
    EXPECT_THAT(t.log_, Contains("adapter closed: released by the client program"));
    t.TearDown();
  }
}

// With nothing attached the link looks once a second; an arrival that the
// owner reports, or the termination request, ends that wait at once, and any
// other wake-up (a placed request) only costs the rest of it.
TEST(LinkLooks, NothingAttachedLooksOnceASecondAndAnArrivalLooksAtOnce) {
  using Step = LinkTest::Step;
  const Woken timeout = Woken::kTimeout, wake = Woken::kWake;
  struct Case {
    const char* name;
    std::function<std::vector<Step>(LinkScript&)> steps;
    Log calls;
    std::vector<Wake> looked;
  };
  const Log open = Cat({LinkScript().Open(), {"Wait(500)"}, kClose});
  const Case cases[] = {
      {"nothing attached, then the termination request",
       [](LinkScript&) { return std::vector<Step>{LinkTest::Poll(), LinkTest::Poll()}; },
       {"Wait(10)", kList, "Wait(1000)", kList, "Wait(1000)", kList},
       {{timeout, 10}, {timeout, 1000}, {wake, 1}}},
      {"the adapter arrives",
       [](LinkScript& t) {
         return std::vector<Step>{LinkTest::Poll(), LinkTest::Poll([&t] {
                                    t.fake_.Attach(kAdapter);
                                    t.link().DeviceArrived();
                                  })};
       },
       Cat({{"Wait(10)", kList, "Wait(1000)", kList}, open}), {{timeout, 10}, {wake, 1}}},
      {"an arrival before the adapter is listed",
       [](LinkScript& t) {
         return std::vector<Step>{LinkTest::Poll(), LinkTest::Poll([&t] { t.link().DeviceArrived(); }),
                                  LinkTest::Poll([&t] { t.fake_.Attach(kAdapter); })};
       },
       Cat({{"Wait(10)", kList, "Wait(1000)", kList, "Wait(1000)", kList}, open}),
       {{timeout, 10}, {wake, 1}, {timeout, 1000}}},
      {"a request placed meanwhile",
       [](LinkScript& t) {
         return std::vector<Step>{LinkTest::Poll(), LinkTest::Poll([&t] { t.link().PlaceRequest(CmdBeep, 1); }),
                                  LinkTest::Poll()};
       },
       {"Wait(10)", kList, "Wait(1000)", "Wait(999)", kList, "Wait(1000)", kList},
       {{timeout, 10}, {wake, 1}, {timeout, 999}, {wake, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkScript t;
    t.link().LinkEnabled = 1;
    t.Run(c.steps(t));
    EXPECT_THAT(t.Calls(), ElementsAreArray(c.calls));
    EXPECT_THAT(t.looked_, ElementsAreArray(c.looked));
    t.TearDown();
  }
}

// A listed device that refuses to open (another program holds it): retries
// 0.25, 0.5 and then 1 s apart, one line in the log until it opens.
TEST_P(LinkModeTest, RefusedOpensAreRetriedLessOftenAndLoggedOnce) {
  OpenAdapter();
  fake_.RefuseOpens(5);
  Run(std::vector<Step>(6, Poll()));
  EXPECT_THAT(Calls(), ElementsAreArray(Cat({Look(), {kOpenCall}, Look(250), {kOpenCall}, Look(500), {kOpenCall},
                                             Look(1000), {kOpenCall}, Look(1000), {kOpenCall}, Look(1000), Open(),
                                             IdleWait(), kClose})));
  EXPECT_THAT(log_, ElementsAre(NotOpened("status 3"), Opened(), ClosedFor("ending")));
}

// Arrivals during the retries (one plug-in gives several notices) bring the
// next open forward, but never closer than 0.25 s to the refused one.
TEST_F(LinkTest, ArrivalsDuringTheRetriesNeverMakeABurst) {
  OpenAdapter();
  fake_.RefuseOpens(3);
  Run({Poll(), Poll(), Poll(), Poll([&] {
         link().DeviceArrived();
         link().DeviceArrived();
       }),
       Poll()});
  EXPECT_THAT(Calls(), ElementsAreArray(Cat({Look(), {kOpenCall}, Look(250), {kOpenCall}, Look(500), {kOpenCall},
                                             {"Wait(1000)"}, Look(249), Open(), IdleWait(), kClose})));
}

// The support log hears of every open and close with its reason, and of an
// open that keeps failing only once; never of a frame.
TEST_F(LinkTest, SupportLogNamesEachOpenAndCloseWithItsReason) {
  OpenAdapter();
  std::string long_frame = "0F 0F";
  for (int i = 0; i < 252; ++i) long_frame += " 11";
  long_frame += " 04";
  Run({Idle([&] { fake_.Arrive(Hex("0F 0F A1 84 02 D9 04")); }),  // delivered: no line
       Idle([&] { fake_.Arrive(Hex("0F 0F A1 84 02 00 04")); }),  // bad checksum
       Poll(), Idle([&] { fake_.Arrive(Hex(long_frame)); }), Idle([&] { fake_.Unplug(); }),
       Poll([&] { fake_.Attach("USB Serial Port"); }), Poll(), Poll(),
       Poll([&] { fake_.Unplug(); fake_.Attach(kAdapter); }),
       Idle([&] { link().SetLinkEnabled(false); }),
       Poll([&] { link().LinkEnabled = 1; })});
  EXPECT_EQ(delivered_.size(), 1u);
  const std::string not_opened =
      "adapter not opened: FT_OpenEx status 2 (a D2XX device is attached, but not the adapter or it is in use); "
      "retrying every 250 to 1000 ms, not logged again until it opens";
  EXPECT_THAT(log_, ElementsAre("adapter opened", "adapter closed: bad checksum",  //
                                "adapter opened",
                                "adapter closed: driver failure (adapter unplugged or lost); 1 frame(s) longer "
                                "than 251 bytes dropped while open",
                                not_opened, "adapter opened", "adapter closed: released by the client program",
                                "adapter opened", "adapter closed: the program is ending"));
  // Every open and close is told to the owner, but the close of the ending
  // program: the owner asked for it and is no longer listening.
  EXPECT_THAT(transitions_, ElementsAre(true, false, true, false, true, false, true));
}

// Suspend closes the open adapter at once, nothing is looked at until Resume,
// which looks at once; the device's first refusals are retried under the usual
// rule.
TEST_P(LinkModeTest, SuspendClosesAndOpensNothingUntilResume) {
  OpenAdapter();
  Run({Idle([&] { link().Suspend(); }), Poll(), Poll([&] {
         fake_.RefuseOpens(2);
         link().Resume();
       }),
       Poll(), Poll()});
  EXPECT_THAT(Calls(), ElementsAreArray(Cat({Look(), Open(), IdleWait(), kClose, {WaitOf(1000), WaitOf(1000)},
                                             {kList, kOpenCall}, Look(250), {kOpenCall}, Look(500), Open(),
                                             IdleWait(), kClose})));
  EXPECT_THAT(log_, ElementsAre(Opened(), ClosedFor("suspending"), NotOpened("status 3"), Opened(), ClosedFor("ending")));
  EXPECT_THAT(transitions_, ElementsAre(true, false, true));
}

TEST_F(LinkTest, SuspendWhileNothingIsOpenLooksAtNothingUntilResume) {
  link().LinkEnabled = 1;
  Run({Poll([&] { link().Suspend(); }), Poll([&] { fake_.Attach(kAdapter); }), Poll([&] { link().Resume(); })});
  EXPECT_THAT(Calls(), ElementsAreArray(Cat({{"Wait(10)", "Wait(1000)", "Wait(1000)", kList}, Open(), IdleWait(),
                                             kClose})));
  EXPECT_THAT(looked_, ElementsAre(Wake{Woken::kWake, 1}, Wake{Woken::kTimeout, 1000}, Wake{Woken::kWake, 1}));
}

// A suspend and resume that both come before the link looks still cost the
// handle opened before them, which may not survive the sleep.
TEST_P(LinkModeTest, SuspendAndResumeUnseenStillReopen) {
  OpenAdapter();
  Run({Idle([&] {
    link().Suspend();
    link().Resume();
  })});
  EXPECT_THAT(Calls(), ElementsAreArray(Cat({Look(), Open(), IdleWait(), kClose, {kList}, Open(), IdleWait(), kClose})));
  EXPECT_THAT(transitions_, ElementsAre(true, false, true));
}

TEST_P(LinkModeTest, TerminationWhileWaitingClosesNothing) {
  Run({Poll()});
  EXPECT_THAT(fake_.calls(), ElementsAreArray(Cat({Look(), Look(1000)})));
}

TEST_P(LinkModeTest, TerminationInTheByteWaitClosesTheAdapter) {
  OpenAdapter();
  // Mid-frame: the wait for the rest of it must give way too.
  Run({Idle([&] { fake_.Arrive(Hex("0F 0F A1")); })});
  const Log calls = fake_.calls();
  EXPECT_EQ(calls.back(), "FT_Close()");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "FT_Close()"), 1);
}

TEST_P(LinkModeTest, TerminationDuringTheHandOverClosesBeforeReadingOn) {
  OpenAdapter();
  fake_.Arrive(Hex("0F 0F A1 84 02 D9 04 0F 0F"));
  on_deliver_ = [&] { link().Terminate(); };
  Run({Idle()});
  const Log calls = fake_.calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "Deliver");
  EXPECT_EQ(calls.back(), "FT_Close()");
}

TEST(LinkHandOver, ErrorFromTheHandOverDoesNotStopTheLink) {
  for (bool standard : {true, false}) {
    SCOPED_TRACE(standard ? "standard exception" : "anything else");
    LinkScript t;
    t.mode_ = Waits::kSleeps;
    t.on_deliver_ = [&] {
      if (t.delivered_.size() != 1) return;
      if (standard) throw std::runtime_error("damaged value");
      throw 42;
    };
    t.OpenAdapter();
    t.fake_.Arrive(Hex("0F 0F A1 84 02 D9 04 0F 0F A1 84 02 D9 04"));
    t.Run({});
    EXPECT_EQ(t.delivered_.size(), 2u);
    const Log calls = t.fake_.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "FT_OpenEx(\"Zarvex adapter\",2)"), 1);
    t.TearDown();
  }
}

TEST(LinkDriverTable, IncompleteTableActsAsNoDevice) {
  using Field = d2xx::Functions;
  // Null each entry in turn: the link must call none of the others.
  std::vector<void (*)(Field&)> erase = {
#define ZX_ERASE(name, params) [](Field& t) { t.name = nullptr; },
      ZX_D2XX_API_LIST(ZX_ERASE)
#undef ZX_ERASE
  };
  for (std::size_t i = 0; i < erase.size(); ++i) {
    SCOPED_TRACE(i);
    LinkScript t;
    t.mode_ = Waits::kSleeps;
    t.edit_table_ = erase[i];
    t.fake_.Attach(kAdapter);
    t.link().LinkEnabled = 1;
    t.link().PlaceRequest(CmdStatus, 0x01);
    t.Run({LinkTest::Poll(), LinkTest::Poll()});
    // Only the link's own sleeps: not one driver call.
    EXPECT_THAT(t.fake_.calls(), ElementsAre("Sleep(10)", "Sleep(1000)", "Sleep(1000)"));
    t.TearDown();
  }
}

TEST(LinkBuffers, ClearBufferZeroesNPlusOneBytes) {
  struct Case {
    int n;
    int zeroed;
  };
  for (const Case c : {Case{-1, 0}, Case{-7, 0}, Case{0, 1}, Case{3, 4}}) {
    std::array<std::uint8_t, 8> buf;
    buf.fill(0xEE);
    USBThread::ClearBuffer(buf.data(), c.n);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(buf[i], i < c.zeroed ? 0 : 0xEE) << "n=" << c.n << " i=" << i;
  }
}

// On a real thread with real sleeps: no time is asserted, the waits are bounds.
TEST(LinkThread, StartRunsThePriorityCallFirstAndTerminationEndsTheBody) {
  FakeD2xx fake;
  USBThread link(FakeD2xx::table(), {});
  std::thread::id priority_thread;
  std::size_t calls_before_priority = 99;
  std::atomic<bool> priority_ran{false};
  link.Start([&] {
    priority_thread = std::this_thread::get_id();
    calls_before_priority = fake.calls().size();
    priority_ran = true;
  });
  EXPECT_FALSE(link.WaitFor(std::chrono::milliseconds(0)));
  ASSERT_TRUE(test::Eventually([&] { return priority_ran.load(); }));
  link.Terminate();
  ASSERT_TRUE(link.WaitFor(std::chrono::seconds(60)));
  EXPECT_NE(priority_thread, std::this_thread::get_id());
  EXPECT_EQ(calls_before_priority, 0u);
  EXPECT_THAT(fake.calls(), Contains("FT_ListDevices(0x80000000)"));
  EXPECT_THAT(fake.calls(), Not(Contains("FT_Close()")));

  // A termination requested before the thread ran its priority call skips it.
  USBThread ended(FakeD2xx::table(), {});
  bool ran = false;
  ended.Terminate();
  ended.Start([&] { ran = true; });
  ASSERT_TRUE(ended.WaitFor(std::chrono::seconds(60)));
  EXPECT_FALSE(ran);
}

// Attaches the adapter, starts `link` on its own thread and waits until it has
// opened the adapter.
::testing::AssertionResult StartAndOpen(FakeD2xx& fake, USBThread& link) {
  fake.Attach(kAdapter);
  link.LinkEnabled = 1;
  link.Start({});
  if (test::Eventually([&] { return link.DeviceOpen.load() != 0; })) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the link never opened the adapter";
}

TEST(LinkThread, TerminationOfASilentOpenAdapterClosesIt) {
  FakeD2xx fake;
  USBThread link(FakeD2xx::table(), {});
  ASSERT_TRUE(StartAndOpen(fake, link));
  ASSERT_EQ(link.DeviceOpen.load(), -1);
  link.Terminate();
  ASSERT_TRUE(link.WaitFor(std::chrono::seconds(60)));
  EXPECT_EQ(fake.calls().back(), "FT_Close()");
  EXPECT_FALSE(fake.open());
  EXPECT_EQ(fake.misuse(), 0);
}

// The thread is held inside the read that completes a frame; the owner asks
// for the end meanwhile, either waiting for the thread or abandoning it.
TEST(LinkThread, FrameCompletingAfterTheTerminationRequestIsNotDelivered) {
  for (bool abandon : {false, true}) {
    SCOPED_TRACE(abandon ? "abandoned" : "waited for");
    FakeD2xx fake;
    auto delivered = std::make_shared<std::atomic<int>>(0);
    USBThread::Hooks hooks;
    hooks.deliver = [delivered] { ++*delivered; };
    auto link = std::make_unique<USBThread>(FakeD2xx::table(), std::move(hooks));
    ASSERT_TRUE(StartAndOpen(fake, *link));
    fake.HoldLastRead();
    fake.Arrive(Hex("0F 0F A1 84 02 D9 04"));
    ASSERT_TRUE(test::Eventually([&] { return fake.holding(); }));
    if (abandon) {
      USBThread::Abandon(std::move(link));
      fake.Release();
    } else {
      link->Terminate();
      fake.Release();
      ASSERT_TRUE(link->WaitFor(std::chrono::seconds(60)));
    }
    EXPECT_TRUE(test::Eventually([&] { return !fake.open(); }));
    EXPECT_EQ(delivered->load(), 0);
    EXPECT_EQ(fake.calls().back(), "FT_Close()");
  }
}

// The main thread keeps placing requests while the link sends on its own
// thread: each goes out whole, those that go out keep their order, and the
// last one placed always goes out.
TEST(LinkThread, RequestsPlacedWhileTheLinkSendsGoOutWholeAndInOrder) {
  FakeD2xx fake;
  USBThread link(FakeD2xx::table(), {});
  ASSERT_TRUE(StartAndOpen(fake, link));
  const std::vector<std::uint8_t> status = Hex(kStatusFrame);
  constexpr int kBeeps = 250;
  for (int i = 0; i < kBeeps; ++i) {
    link.PlaceRequest(CmdBeep, static_cast<std::uint8_t>(i));
    if (i % 10 == 0) link.PlaceRequest(CmdStatus, 0x01);
  }
  ASSERT_TRUE(test::Eventually([&] { return !link.RequestWaiting(); }));
  link.Terminate();
  ASSERT_TRUE(link.WaitFor(std::chrono::seconds(60)));
  std::vector<int> beeps;
  for (const auto& w : fake.writes()) {
    if (w == status) continue;
    int arg = -1;
    for (int i = 0; i < kBeeps && arg < 0; ++i) {
      const std::uint8_t payload[] = {CmdBeep, static_cast<std::uint8_t>(i)};
      if (w == EncodeFrame(payload)) arg = i;
    }
    EXPECT_GE(arg, 0) << "not one whole request: " << test::HexText(w.data(), w.size());
    beeps.push_back(arg);
  }
  EXPECT_TRUE(std::is_sorted(beeps.begin(), beeps.end()));
  EXPECT_EQ(std::adjacent_find(beeps.begin(), beeps.end()), beeps.end()) << "a beep went out twice";
  ASSERT_FALSE(beeps.empty());
  EXPECT_EQ(beeps.back(), kBeeps - 1);
}

// Suspend with a wait returns once the link has closed the adapter, so the
// owner can let the system sleep with no handle open; during a hand-over it
// returns at once, since the link can only close after it.
TEST(LinkThread, SuspendWaitsForTheCloseButNotInsideAHandOver) {
  for (bool in_hand_over : {false, true}) {
    SCOPED_TRACE(in_hand_over ? "inside a hand-over" : "between frames");
    FakeD2xx fake;
    std::atomic<int> result{-1};
    USBThread* self = nullptr;
    USBThread::Hooks hooks;
    hooks.deliver = [&] { result = self->Suspend(std::chrono::seconds(60)) ? 1 : 0; };
    USBThread link(FakeD2xx::table(), hooks);
    self = &link;
    ASSERT_TRUE(StartAndOpen(fake, link));
    if (in_hand_over) {
      fake.Arrive(Hex("0F 0F A1 84 02 D9 04"));
      // Far below the wait that Suspend was given: it must not have waited.
      ASSERT_TRUE(test::Eventually([&] { return result.load() >= 0; }));
      EXPECT_EQ(result.load(), 0);
      EXPECT_TRUE(test::Eventually([&] { return !fake.open(); }));
    } else {
      EXPECT_TRUE(link.Suspend(std::chrono::seconds(60)));
      EXPECT_FALSE(fake.open());
      EXPECT_EQ(link.DeviceOpen.load(), 0);
    }
    EXPECT_EQ(fake.calls().back(), "FT_Close()");
    link.Resume();
    EXPECT_TRUE(test::Eventually([&] { return link.DeviceOpen.load() != 0; }));
    link.Terminate();
    ASSERT_TRUE(link.WaitFor(std::chrono::seconds(60)));
    EXPECT_EQ(fake.misuse(), 0);
  }
}

// The thread is held inside the read that completes a frame while the system
// suspends: the frame is not delivered, since input is released for the sleep.
TEST(LinkThread, FrameCompletingAfterASuspendIsNotDelivered) {
  FakeD2xx fake;
  std::atomic<int> delivered{0};
  USBThread::Hooks hooks;
  hooks.deliver = [&] { ++delivered; };
  USBThread link(FakeD2xx::table(), hooks);
  ASSERT_TRUE(StartAndOpen(fake, link));
  fake.HoldLastRead();
  fake.Arrive(Hex("0F 0F A1 84 02 D9 04"));
  ASSERT_TRUE(test::Eventually([&] { return fake.holding(); }));
  link.Suspend();
  fake.Release();
  EXPECT_TRUE(test::Eventually([&] { return !fake.open(); }));
  link.Terminate();
  ASSERT_TRUE(link.WaitFor(std::chrono::seconds(60)));
  EXPECT_EQ(delivered.load(), 0);
}

}  // namespace
}  // namespace zx::link

namespace zx::link {
namespace {

// A write that the driver refuses or cuts short is no sent request: the link
// closes and reopens as after a failed queue check, and writes the request
// once more; a status request is left to the next poll.
TEST(LinkWriteFailure, ClosesReopensAndWritesTheRequestOnceMore) {
  struct Case {
    const char* name;
    std::vector<std::pair<d2xx::Status, std::uint32_t>> faults;
    Request request;
    std::vector<std::string> writes;  // what reached the wire, in order
    int closes;                       // before the end of the script
    const char* logged;               // the line about the request
  };
  const std::string beep = kBeepFrame;
  const Case cases[] = {
      {"refused", {{FakeD2xx::kIoError, 0}}, {CmdBeep, 1}, {beep}, 1,
       "request F0 01 not written (FT_Write status 4, 0 of 8 bytes); written again after the reopen"},
      {"short", {{d2xx::kOk, 3}}, {CmdMode, 2}, {"0F 0F FA", FrameOf(CmdMode, 2)}, 1,
       "request FA 02 not written (FT_Write status 0, 3 of 8 bytes); written again after the reopen"},
      {"status", {{FakeD2xx::kIoError, 0}}, {CmdStatus, 1}, {}, 1,
       "request F5 01 not written (FT_Write status 4, 0 of 7 bytes); the next poll asks again"},
      {"the retry fails too", {{FakeD2xx::kIoError, 0}, {FakeD2xx::kIoError, 0}}, {CmdBeep, 1}, {}, 2,
       "request F0 01 not written (FT_Write status 4, 0 of 8 bytes); not tried again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkScript t;
    t.OpenAdapter();
    for (const auto& [status, written] : c.faults) t.fake_.FailWrite(status, written);
    std::vector<LinkTest::Step> steps{LinkTest::Idle([&] { t.link().PlaceRequest(c.request.code, c.request.arg); })};
    for (int i = 0; i < c.closes; ++i) steps.push_back(LinkTest::Poll());
    steps.push_back(LinkTest::Idle());
    t.Run(steps);
    EXPECT_THAT(t.Writes(), ElementsAreArray(c.writes));
    const Log calls = t.fake_.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "FT_Close()"), c.closes + 1);
    EXPECT_THAT(t.log_, Contains(c.logged));
    EXPECT_THAT(t.log_, Contains("adapter closed: write failed"));
    EXPECT_FALSE(t.link().RequestWaiting());
    t.TearDown();
  }
}

// Requests asked for while the adapter is away: the replug brings the latest
// beep and the latest mode request, in the order they were asked, no burst and
// no status request.
TEST_F(LinkTest, AReplugWritesOnlyTheLatestBeepAndModeAskedMeanwhile) {
  OpenAdapter();
  Run({Idle([&] { fake_.Unplug(); }), Poll([&] {
         for (int i = 1; i <= 15; ++i) link().PlaceRequest(CmdBeep, static_cast<std::uint8_t>(i));
         link().PlaceRequest(CmdMode, 2);
         link().PlaceRequest(CmdStatus, 1);
         link().PlaceRequest(CmdMode, 3);
         link().PlaceRequest(CmdBeep, 2);
       }),
       Poll([&] { fake_.Attach(kAdapter); })});
  EXPECT_THAT(Writes(), ElementsAre(FrameOf(CmdMode, 3), FrameOf(CmdBeep, 2)));
}

}  // namespace
}  // namespace zx::link
