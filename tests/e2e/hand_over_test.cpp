// The real program's link never waits for its main thread: touches whose
// press starts a modal loop of Windows (the settings window's caption, the
// tray icon's menu) end with the head unit's release like any other, and the
// status poll goes on meanwhile; keystrokes stay whole while a touch moves
// the pointer during their pause; the end of the session and a sleep that
// meet a frame being sent to a hung client close the adapter at once and
// press nothing after; the client's release closes the adapter on a silent
// bus.
#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <thread>

#include "link/codec.h"
#include "tests/e2e/program_test.h"

namespace zx::e2e {
namespace {

using Kind = sim::Event::Kind;

const std::string kMainClass = "TForm1";
const std::string kMainCaption = "Настройка Zarvex interface";
const Bytes kStatus = {0x0F, 0x0F, 0xF5, 0x01, 0x0A, 0x04, 0x00};
// Raw panel steps to pixels: x = 3 * raw x, y = 2 * (255 - raw y).
const std::vector<std::array<std::string, 3>> kScaled = {{"sz", "XRez", "3"}, {"sz", "YRez", "2"}};

// A watched input event.
struct Seen {
  std::string what;  // "ldown", "lup", "move", "key down 17", ...
  int x = 0, y = 0;
  double ms = 0;  // the watcher's clock
};

std::vector<Seen> Events(const Child& watch) {
  std::vector<Seen> out;
  for (const auto& line : watch.Lines()) {
    const auto f = Fields(line);
    if (f.size() >= 7 && f[0] == "mouse") out.push_back({f[1], std::stoi(f[2]), std::stoi(f[3]), std::stod(f[6])});
    if (f.size() >= 7 && f[0] == "key") out.push_back({"key " + f[1] + " " + f[2], 0, 0, std::stod(f[6])});
  }
  return out;
}

std::string Describe(const std::vector<Seen>& events) {
  std::string s;
  for (const auto& e : events)
    if (e.what != "move") s += " [" + e.what + "]";
  return s;
}

int CountOf(const std::vector<Seen>& events, const std::string& what) {
  return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const Seen& e) { return e.what == what; }));
}

class HandOverTest : public ProgramTest {
 protected:
  Session::Options SessionOptions() const override { return Session::Options::CarScreen(); }
  void TearDown() override {
    watch_.reset();
    ProgramTest::TearDown();
  }
  void Start(std::vector<std::array<std::string, 3>> values) {
    values.insert(values.end(), kScaled.begin(), kScaled.end());
    watch_ = StartWatchingInput(values);
    ASSERT_NE(watch_, nullptr);
  }
  // Waits until `n` events of `what` have been seen.
  bool WaitFor(const std::string& what, int n, Ms timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      const size_t next = watch_->Lines().size();
      if (CountOf(Events(*watch_), what) >= n) return true;
      const auto left = std::chrono::duration_cast<Ms>(deadline - Clock::now());
      if (left.count() <= 0 || !watch_->WaitLine([](const std::string&) { return true; }, left, next))
        return CountOf(Events(*watch_), what) >= n;
    }
  }
  // The frame of a touch report at the pixel (x, y) of the scaled mapping.
  static Bytes TouchAt(int x, int y) {
    const std::uint8_t raw_x = static_cast<std::uint8_t>(x / 3);
    const std::uint8_t raw_y = static_cast<std::uint8_t>(255 - y / 2);
    return Frame({0xA0, raw_x, raw_y});
  }
  static Bytes Frame(const Bytes& payload) { return link::EncodeFrame(payload); }
  // Two status requests in a row, each within the poll's 2 s and a margin.
  void ExpectPollGoesOn() {
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(NextWrite(kStatus, 4s)) << "the status poll stopped";
  }
  // A whole touch somewhere harmless: pressed and let go.
  void ExpectATouchWorks() {
    const int downs = CountOf(Events(*watch_), "ldown"), ups = CountOf(Events(*watch_), "lup");
    sim().SendRaw(TouchAt(600, 400));
    sim().SendFrame({0xA0, 0, 0});
    EXPECT_TRUE(WaitFor("ldown", downs + 1, 10s));
    EXPECT_TRUE(WaitFor("lup", ups + 1, 10s)) << Describe(Events(*watch_));
  }

  // The end is not held up, the adapter is closed, and nothing of the
  // waiting frames presses or types afterwards.
  void EndDuringASendToAHungClient(const std::string& msg, const std::string& wparam) {
    ASSERT_NO_FATAL_FAILURE(Start({{"sz", "MAP_Enable", "1"}, {"sz", "mapKey", "65"}, {"sz", "mapStat", "1"}}));
    auto client = session().StartTestClient();
    ASSERT_NE(client, nullptr);
    client->WriteLine("announce");
    ASSERT_TRUE(client->WaitLine([](const std::string& l) { return l.rfind("answer\t", 0) == 0; }, 20s));
    client->WriteLine("hang 5000");
    ASSERT_TRUE(client->WaitLine([](const std::string& l) { return l.rfind("hung", 0) == 0; }, 10s));
    // The button's text goes to the hung client; touches wait behind it.
    Bytes frames = Frame({0xA1, 0x84, 0x02});
    for (const Bytes& t : {TouchAt(300, 200), TouchAt(310, 210)}) frames.insert(frames.end(), t.begin(), t.end());
    sim().SendRaw(frames);
    // Into the send's one-second bound: pacing the scene, not waiting for it.
    std::this_thread::sleep_for(200ms);
    const auto start = Clock::now();
    const auto sent = session().Probe({"send-message", kMainClass, kMainCaption, msg, wparam});
    EXPECT_EQ(sent.status, 0) << sent.Text();
    EXPECT_LT(Clock::now() - start, 2s) << "the end was held up";
    EXPECT_TRUE(NextOf(Kind::kClose, 2s)) << "the adapter was not closed";
    sim().SendFrame({0xA0, 0, 0});
    sim().SendRaw(TouchAt(400, 300));
    // What the program would still inject comes within the client's bound.
    EXPECT_FALSE(WaitFor("ldown", 1, 2s)) << Describe(Events(*watch_));
    const auto events = Events(*watch_);
    EXPECT_EQ(CountOf(events, "key down 65"), 0) << Describe(events);
    EXPECT_EQ(CountOf(events, "key down 17"), CountOf(events, "key up 17")) << Describe(events);
  }

  std::unique_ptr<Child> watch_;
};

// Two reports in one read on the caption, as after a busy moment, so that the
// first one's press is dispatched while the second is handled; the press
// starts the window's move loop.
TEST_F(HandOverTest, ATouchOnTheCaptionEndsWithItsReleaseAndThePollGoesOn) {
  ASSERT_NO_FATAL_FAILURE(Start({}));
  PickTrayItem("Настройка");
  const auto shown = session().Probe({"find-window", kMainClass, kMainCaption, "10"});
  ASSERT_EQ(shown.status, 0) << shown.Text();
  const auto f = Fields(shown.lines.at(0));
  ASSERT_GE(f.size(), 5u);
  int l = 0, t = 0, r = 0, b = 0;
  ASSERT_EQ(std::sscanf(f[4].c_str(), "%d,%d,%d,%d", &l, &t, &r, &b), 4) << f[4];
  const int x = l + 60, y = t + 10;  // the caption, away from its buttons

  Bytes both = TouchAt(x, y);
  const Bytes second = TouchAt(x + 6, y);
  both.insert(both.end(), second.begin(), second.end());
  sim().SendRaw(both);
  ASSERT_TRUE(WaitFor("ldown", 1, 10s));
  for (int dx = 12; dx <= 60; dx += 12) sim().SendRaw(TouchAt(x + dx, y + dx / 3));
  sim().SendFrame({0xA0, 0, 0});
  EXPECT_TRUE(WaitFor("lup", 1, 10s)) << "the left button stayed down:" << Describe(Events(*watch_));
  ExpectPollGoesOn();
  ExpectATouchWorks();
}

// The tray icon opens its menu on the press: the menu's loop takes the main
// thread; the release ends the touch, the poll goes on while the menu is up,
// and further touches are acted on inside that loop. (Wine 8's menu takes no
// notice of the injected press outside it or on an item, so what closes the
// menu is not shown here.)
TEST_F(HandOverTest, ATouchOnTheTrayIconOpensTheMenuAndTouchesGoOnInsideItsLoop) {
  ASSERT_NO_FATAL_FAILURE(Start({}));
  const auto icons = session().Probe({"tray-icons", "10"});
  ASSERT_EQ(icons.status, 0) << icons.Text();
  const auto f = Fields(icons.lines.at(0));
  ASSERT_GE(f.size(), 3u);
  sim().SendRaw(TouchAt(std::stoi(f[1]), std::stoi(f[2])));
  sim().SendFrame({0xA0, 0, 0});
  EXPECT_TRUE(WaitFor("lup", 1, 10s)) << Describe(Events(*watch_));
  const auto menu = session().Probe({"find-window", "#32768", "-", "5"});
  ASSERT_EQ(menu.status, 0) << "no menu: " << menu.Text();
  ExpectPollGoesOn();
  ExpectATouchWorks();
  ExpectPollGoesOn();
}

// The hold-time bar's left arrow on the touch tab: the press starts the
// scroll bar's tracking loop, the release ends it.
TEST_F(HandOverTest, ATouchOnAScrollBarArrowEndsWithItsReleaseAndThePollGoesOn) {
  ASSERT_NO_FATAL_FAILURE(Start({}));
  PickTrayItem("Настройка");
  ASSERT_EQ(session().Probe({"find-window", kMainClass, kMainCaption, "10"}).status, 0);
  const auto tab = session().Probe({"select-tab", "1", kMainClass});
  ASSERT_EQ(tab.status, 0) << tab.Text();
  int l = 0, t = 0, r = 0, b = 0;
  bool found = false;
  for (const auto& line : session().Probe({"controls", kMainClass}).lines) {
    const auto f = Fields(line);
    if (f.size() < 6 || f[0] != "control" || strcasecmp(f[1].c_str(), "ScrollBar") != 0 || f[2] != "1") continue;
    found = std::sscanf(f[5].c_str(), "%d,%d,%d,%d", &l, &t, &r, &b) == 4;
    break;
  }
  ASSERT_TRUE(found) << "no hold-time bar on the touch tab";
  const int x = l + 6, y = (t + b) / 2;
  // Two reports of the held finger in one read, as after a busy moment.
  Bytes both = TouchAt(x, y);
  const Bytes again = TouchAt(x, y);
  both.insert(both.end(), again.begin(), again.end());
  sim().SendRaw(both);
  ASSERT_TRUE(WaitFor("ldown", 1, 10s));
  ExpectPollGoesOn();  // held on the arrow: the bar's loop runs meanwhile
  sim().SendFrame({0xA0, 0, 0});
  EXPECT_TRUE(WaitFor("lup", 1, 10s)) << "the left button stayed down:" << Describe(Events(*watch_));
  ExpectPollGoesOn();
  ExpectATouchWorks();
}

// MAP is Ctrl+A, DEST Shift+B, pressed 50 ms apart, and a touch comes during
// the first keystroke's pause: the touch presses at once, the two keystrokes
// come whole, one after the other.
TEST_F(HandOverTest, KeystrokesStayWholeAndATouchDuringThePauseActsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Start({{"sz", "MAP_Enable", "1"},
                                 {"sz", "mapKey", "65"},
                                 {"sz", "mapStat", "1"},
                                 {"sz", "DEST_Enable", "1"},
                                 {"sz", "destKey", "66"},
                                 {"sz", "destStat", "2"}}));
  sim().SendFrame({0xA1, 0x84, 0x02});
  ASSERT_TRUE(WaitFor("key down 17", 1, 10s));
  sim().SendRaw(TouchAt(300, 200));
  // The second button 50 ms after the first, as a quick hand gives them.
  std::this_thread::sleep_for(50ms);
  sim().SendFrame({0xA1, 0x84, 0x04});
  sim().SendFrame({0xA0, 0, 0});
  ASSERT_TRUE(WaitFor("key up 16", 1, 10s)) << Describe(Events(*watch_));

  std::vector<Seen> keys;
  const Seen* ctrl = nullptr;
  const Seen* press = nullptr;
  const auto events = Events(*watch_);
  for (const auto& e : events) {
    if (e.what.rfind("key", 0) == 0) keys.push_back(e);
    if (e.what == "key down 17" && !ctrl) ctrl = &e;
    if (e.what == "ldown" && !press) press = &e;
  }
  std::vector<std::string> stream;
  for (const auto& k : keys) stream.push_back(k.what);
  EXPECT_EQ(stream, (std::vector<std::string>{"key down 17", "key down 65", "key up 65", "key up 17", "key down 16",
                                              "key down 66", "key up 66", "key up 16"}))
      << Describe(events);
  ASSERT_TRUE(ctrl && press) << Describe(events);
  // The touch did not wait for the pause: it came well before the key.
  EXPECT_LT(press->ms - ctrl->ms, 200.0) << Describe(events);
  EXPECT_GE(keys[1].ms - ctrl->ms, 250.0) << "the pause before the key was cut short";
}

// The ends that meet a frame while it is sent to a client that handles no
// messages, with touches waiting behind it.
TEST_F(HandOverTest, TheSessionsEndDuringASendToAHungClientClosesAtOnce) {
  EndDuringASendToAHungClient("0x16", "1");  // WM_ENDSESSION, TRUE
}

TEST_F(HandOverTest, ASleepWithFramesWaitingClosesBeforeItAndPressesNothing) {
  EndDuringASendToAHungClient("0x218", "0x4");  // WM_POWERBROADCAST, PBT_APMSUSPEND
}

// "B0 00" with the head unit silent: the adapter is closed at once.
TEST_F(HandOverTest, AReleaseClosesTheAdapterOnASilentBus) {
  ASSERT_NO_FATAL_FAILURE(Start({}));
  auto client = session().StartTestClient();
  ASSERT_NE(client, nullptr);
  client->WriteLine("announce");
  ASSERT_TRUE(client->WaitLine([](const std::string& l) { return l.rfind("answer\t", 0) == 0; }, 20s));
  const auto start = Clock::now();
  client->WriteLine("send 03B000");
  ASSERT_TRUE(NextOf(Kind::kClose, 5s)) << "the adapter stayed open";
  // Under Wine the time includes the client's send and the simulator's
  // round trip; the link's own bound is shown natively on the fake clock.
  EXPECT_LT(Clock::now() - start, 1s);
  EXPECT_FALSE(NextOf(Kind::kOpen, 1s)) << "opened again while released";
}

}  // namespace
}  // namespace zx::e2e
