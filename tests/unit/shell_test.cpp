// The main window's start-up, tray, status poll and exit, on the headless
// framework with the fake platform and a fake adapter driver behind a real
// link thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "framework/headless.h"
#include "link/codec.h"
#include "link/messages.h"
#include "platform/fake/fake_platform.h"
#include "platform/wait_port.h"
#include "shell/main_form.h"
#include "tests/unit/eventually.h"
#include "tests/unit/fake_d2xx.h"

namespace zx {
namespace {

using test::Eventually;
using test::FakeD2xx;
using test::Hex;

class ShellTest : public ::testing::Test {
 protected:
  ShellTest() { platform.driver = FakeD2xx::table(); }

  TForm1& Start() {
    form = std::make_unique<TForm1>(app, platform);
    // A loaded machine must not turn a clean stop into an abandoned link.
    form->adapter().SetLinkExitWait(std::chrono::seconds(60));
    form->Create();
    return *form;
  }

  bool Wrote(const std::string& hex) {
    auto writes = driver.writes();
    return std::find(writes.begin(), writes.end(), Hex(hex)) != writes.end();
  }

  FakeD2xx driver;
  FakePlatform platform;
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  std::unique_ptr<TForm1> form;
};

TEST_F(ShellTest, StartsHiddenInTheTrayWithTheLinkAllowed) {
  TForm1& f = Start();
  EXPECT_FALSE(app.show_main_form());
  EXPECT_FALSE(f.visible());
  EXPECT_TRUE(f.tray().AVC_LAN.shown());
  EXPECT_EQ(f.tray().AVC_LAN.image_index(), kTrayRed);
  EXPECT_EQ(f.tray().AVC_LAN.hint(), L"Zarvex Interface — адаптер не подключён");
  // The drive recording's two items between "Настройка" and "Выход".
  ASSERT_EQ(f.tray().AVC_LAN.menu.size(), 4u);
  EXPECT_EQ(f.tray().AVC_LAN.menu[0]->caption, L"Настройка");
  EXPECT_EQ(f.tray().AVC_LAN.menu[1]->caption, L"Записать поездку");
  EXPECT_EQ(f.tray().AVC_LAN.menu[2]->caption, L"Записывать при каждом запуске");
  EXPECT_EQ(f.tray().AVC_LAN.menu[3]->caption, L"Выход");
  EXPECT_EQ(f.tray().AVC_LAN.images().size(), 3u);
  // Told of arriving devices for as long as the window lives.
  EXPECT_EQ(platform.arrival_windows, std::vector<std::uint64_t>{f.handle()});
  EXPECT_EQ(platform.arrival_registrations_held, 1);
  EXPECT_FALSE(f.Message({Platform::kWmDeviceChange, Platform::kDbtDeviceArrival, 0}));

  EXPECT_EQ(f.window_class(), L"TForm1");
  EXPECT_EQ(f.caption(), L"Настройка Zarvex interface");
  EXPECT_EQ(f.window().about.Label7.caption(), L"4.02");
  EXPECT_EQ(f.window().PageControl1.active_page(), 4);

  EXPECT_EQ(platform.mutex_calls, std::vector<std::string>{"Zarvex Interface"});
  EXPECT_EQ(platform.mutexes.count("Zarvex Interface"), 1u);
  EXPECT_EQ(backend.quit_requests(), 0);
  EXPECT_EQ(f.adapter().Link().LinkEnabled.load(), 1);
  // The link thread lowers its own priority, once.
  EXPECT_TRUE(Eventually([&] { return platform.priority_calls.load() == 1; }));

  EXPECT_TRUE(f.tray().Timer1.enabled());
  EXPECT_EQ(f.tray().Timer1.interval(), 2000u);
  EXPECT_FALSE(f.touch().Timer2.enabled());
  EXPECT_EQ(f.touch().Timer2.interval(), 1000u);  // from the loaded hold time, 1 s by default

  // The settings were loaded: a fresh system is left with the empty key.
  ASSERT_EQ(platform.registry.keys.count(kSettingsKey), 1u);
  EXPECT_TRUE(platform.registry.keys[kSettingsKey].values.empty());
}

// Without the system's device notices the link still finds the adapter by
// its own looks.
TEST_F(ShellTest, RefusedDeviceNoticesStillFindTheAdapter) {
  platform.refuse_device_arrivals = true;
  TForm1& f = Start();
  EXPECT_EQ(platform.arrival_windows, std::vector<std::uint64_t>{f.handle()});
  EXPECT_EQ(platform.arrival_registrations_held, 0);
  EXPECT_TRUE(backend.errors().empty());
  driver.Attach("Zarvex adapter");
  EXPECT_TRUE(Eventually([&] { return f.adapter().IsOpen(); }));
}

// Found existing, or refused (the first copy runs elevated, or in another
// session): the second copy lets go, ends at its loop, and starts nothing
// that could reach the adapter; its only log line says why it ended.
TEST_F(ShellTest, SecondCopyLetsGoOfTheMutexAndEndsWithoutTouchingTheAdapter) {
  for (bool denied : {false, true}) {
    SCOPED_TRACE(denied ? "access denied" : "already exists");
    platform.mutexes.clear();
    Start();
    driver.Attach("Zarvex adapter");
    ASSERT_TRUE(Eventually([&] { return form->adapter().IsOpen(); }));
    platform.mutex_access_denied = denied;
    const auto closes = [&] {
      const auto calls = driver.calls();
      return std::count(calls.begin(), calls.end(), "FT_Close()");
    };
    const auto closes_before = closes();
    const std::size_t lines_before = platform.LogLines().size();
    fw::HeadlessBackend backend2;
    fw::Application app2{backend2};
    {
      TForm1 second(app2, platform);
      second.Create();
      EXPECT_EQ(backend2.quit_requests(), 1);
      if (!denied) EXPECT_EQ(platform.mutexes["Zarvex Interface"], 1);  // only the first copy holds it
      EXPECT_FALSE(second.adapter().has_link());
      // Not even for a moment an icon of its own, nor its window.
      EXPECT_EQ(backend2.trays_shown(), 0);
      EXPECT_FALSE(app2.show_main_form());
      // The running copy is asked to show its window, and does.
      ASSERT_EQ(platform.posted_to_top.size(), 1u);
      EXPECT_EQ(platform.posted_to_top[0].window_class, L"TForm1");
      EXPECT_EQ(platform.posted_to_top[0].caption, L"Настройка Zarvex interface");
      EXPECT_FALSE(form->visible());
      EXPECT_TRUE(form->Message({platform.posted_to_top[0].msg, 0, 0}));
      EXPECT_TRUE(form->visible());
      platform.posted_to_top.clear();
      second.Destroy();
    }
    const std::vector<std::string> lines = platform.LogLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(lines_before), lines.end()),
              std::vector<std::string>{"another copy is already running; this one ends"});
    EXPECT_EQ(closes(), closes_before);
    EXPECT_EQ(backend.quit_requests(), 0);
    platform.mutex_access_denied = false;
    form->Destroy();
    form.reset();
  }
}

TEST_F(ShellTest, PollShowsRedAndAsksNothingWhileNoAdapterIsOpen) {
  TForm1& f = Start();
  f.tray().Timer1.Fire();
  f.tray().Timer1.Fire();
  EXPECT_EQ(f.tray().AVC_LAN.image_index(), kTrayRed);
  EXPECT_FALSE(f.adapter().Link().RequestWaiting());
  // A request kept from those polls would be written as soon as the adapter
  // opens, before a beep placed after the open.
  driver.Attach("Zarvex adapter");
  ASSERT_TRUE(Eventually([&] { return f.adapter().IsOpen(); }));
  f.adapter().PlaceRequest(CmdBeep, 0x01);
  const auto beep = link::EncodeFrame(std::vector<std::uint8_t>{CmdBeep, 0x01});
  ASSERT_TRUE(Eventually([&] { return !driver.writes().empty(); }));
  EXPECT_EQ(driver.writes().front(), beep);
}

TEST_F(ShellTest, TrayFollowsTheAdapterThroughOpenVersionAndUnplug) {
  TForm1& f = Start();
  driver.Attach("Zarvex adapter");
  ASSERT_TRUE(Eventually([&] { return f.adapter().Link().DeviceOpen.load() != 0; }));
  // The open's notice, which waits among the frames ahead of the first one.
  ASSERT_TRUE(backend.RunOneHandOver(20000));

  f.tray().Timer1.Fire();
  EXPECT_EQ(f.tray().AVC_LAN.image_index(), kTrayYellow);
  EXPECT_EQ(f.tray().AVC_LAN.hint(), L"Zarvex Interface — адаптер подключён, ожидается ответ");
  ASSERT_TRUE(Eventually([&] { return Wrote("0F 0F F5 01 0A 04 00"); }));

  // A version report turns the icon green during the hand-over.
  driver.Arrive(link::EncodeFrame(Hex("AF 01 05 43")));
  ASSERT_TRUE(backend.RunOneHandOver(20000));
  EXPECT_EQ(f.tray().AVC_LAN.image_index(), kTrayGreen);
  EXPECT_EQ(f.tray().AVC_LAN.hint(), L"Zarvex Interface — адаптер подключён, версия 1.5");

  // Every poll goes back to yellow with a new status request; the hint keeps
  // the version it knows.
  f.tray().Timer1.Fire();
  EXPECT_EQ(f.tray().AVC_LAN.image_index(), kTrayYellow);
  EXPECT_EQ(f.tray().AVC_LAN.hint(), L"Zarvex Interface — адаптер подключён, версия 1.5");

  driver.Unplug();
  ASSERT_TRUE(Eventually([&] { return f.adapter().Link().DeviceOpen.load() == 0; }));
  f.tray().Timer1.Fire();
  EXPECT_EQ(f.tray().AVC_LAN.image_index(), kTrayRed);
  EXPECT_EQ(f.tray().AVC_LAN.hint(), L"Zarvex Interface — адаптер не подключён");
}

TEST(ShellWithoutDriver, HintSaysTheDriverWasNotFound) {
  FakePlatform platform;  // no driver installed
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  TForm1 form(app, platform);
  form.Create();
  EXPECT_EQ(form.tray().AVC_LAN.hint(), L"Zarvex Interface — драйвер адаптера не найден");
  form.tray().Timer1.Fire();
  EXPECT_EQ(form.tray().AVC_LAN.hint(), L"Zarvex Interface — драйвер адаптера не найден");
  form.Destroy();
}

TEST_F(ShellTest, SettingsItemShowsTheWindowAndCloseSavesAndHidesIt) {
  TForm1& f = Start();
  f.tray().AVC_LAN.Pick("N1");
  EXPECT_TRUE(f.visible());

  f.settings().RGB_Ena = 1;
  f.window().Button4.Click();
  EXPECT_FALSE(f.visible());
  EXPECT_EQ(platform.registry.keys[kSettingsKey].values.size(), 38u);
  EXPECT_EQ(platform.registry.keys[kSettingsKey].values[L"RGB_Ena"].text, L"1");
  EXPECT_EQ(backend.quit_requests(), 0);

  f.tray().AVC_LAN.Pick("N1");
  EXPECT_TRUE(f.visible());
  EXPECT_EQ(f.window().PageControl1.active_page(), 4);
}

TEST_F(ShellTest, ExitEndsTheProgramWithoutSaving) {
  TForm1& f = Start();
  f.tray().AVC_LAN.Pick("N1");
  f.settings().RGB_Ena = 1;
  f.tray().AVC_LAN.Pick("N3");
  EXPECT_EQ(backend.quit_requests(), 1);
  EXPECT_FALSE(f.visible());
  EXPECT_TRUE(platform.registry.keys[kSettingsKey].values.empty());
}

TEST_F(ShellTest, EndOfProgramClosesAnOpenSilentAdapter) {
  TForm1& f = Start();
  driver.Attach("Zarvex adapter");
  ASSERT_TRUE(Eventually([&] { return f.adapter().Link().DeviceOpen.load() != 0; }));
  f.Destroy();
  EXPECT_FALSE(f.adapter().has_link());
  EXPECT_FALSE(driver.open());
  EXPECT_EQ(driver.calls().back(), "FT_Close()");
}

// The platform's wait port is the one the link waits on: on Windows it is
// what gives the driver an event and lets a request end the wait at once.
// A link left to its own sleeps would poll and never touch this port.
class RecordingPort : public WaitPort, public test::FakeEvent {
 public:
  void Sleep(std::uint32_t ms) override {
    ++waits;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  Woken Wait(std::uint32_t ms) override {
    ++waits;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return set_ || woken_; });
    if (std::exchange(set_, false)) return Woken::kDriver;
    if (std::exchange(woken_, false)) return Woken::kWake;
    return Woken::kTimeout;
  }
  void Wake() override {
    ++wakes;
    Signal(woken_);
  }
  void* DriverEvent() override { return static_cast<test::FakeEvent*>(this); }
  void Set() override {
    ++signals;
    Signal(set_);
  }
  std::atomic<int> waits{0}, wakes{0}, signals{0};

 private:
  void Signal(bool& flag) {
    std::lock_guard<std::mutex> lock(mutex_);
    flag = true;
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false, woken_ = false;
};

TEST_F(ShellTest, LinkWaitsOnThePlatformsPortAndHandsItsEventToTheDriver) {
  auto port = std::make_shared<RecordingPort>();
  platform.link_wait = port;
  TForm1& f = Start();
  EXPECT_TRUE(Eventually([&] { return port->waits.load() > 0; })) << "the link does not wait on the platform's port";
  driver.Attach("Zarvex adapter");
  ASSERT_TRUE(Eventually([&] { return f.adapter().IsOpen(); }));
  // Arriving bytes set the port's event: the driver was given it.
  driver.Arrive(Hex("0F 0F A1 84 02 D9 04"));
  EXPECT_TRUE(Eventually([&] { return port->signals.load() > 0; }));
  // A request ends the link's wait through the port.
  const int wakes = port->wakes.load();
  f.tray().Timer1.Fire();
  EXPECT_TRUE(Eventually([&] { return port->wakes.load() > wakes; }));
}

TEST_F(ShellTest, EndOfProgramReleasesALinkWaitingInTheHandOver) {
  TForm1& f = Start();
  driver.Attach("Zarvex adapter");
  ASSERT_TRUE(Eventually([&] { return f.adapter().Link().DeviceOpen.load() != 0; }));
  // A frame arrives but the main thread never takes the hand-over. (What the
  // program writes ends in 00; the adapter sends the frame alone.)
  std::vector<std::uint8_t> frame = link::EncodeFrame(Hex("A3 01"));
  frame.pop_back();
  driver.Arrive(frame);
  ASSERT_TRUE(Eventually([&] { return driver.pending() == 0; }));
  f.Destroy();
  EXPECT_FALSE(f.adapter().has_link());
  EXPECT_FALSE(driver.open());
}

TEST_F(ShellTest, TimersTickOnlyWhileTheWindowExists) {
  // Before Create is also where a failed creation leaves the window, while its
  // error box runs a message loop that delivers timer messages.
  form = std::make_unique<TForm1>(app, platform);
  form->adapter().SetLinkExitWait(std::chrono::seconds(60));
  for (const char* when : {"before the window", "after the window"}) {
    SCOPED_TRACE(when);
    // A stopped timer's ticks run nothing (the framework's rule, tested there).
    for (fw::Timer* t : {&form->tray().Timer1, &form->touch().Timer2}) EXPECT_FALSE(t->enabled()) << t->name();
    if (!form->created()) {
      form->Create();
      EXPECT_TRUE(form->tray().Timer1.enabled());
      form->Destroy();
    }
  }
}

// The end of the program gives up on a link held inside a driver call; the
// window, the application and the hand-over queue then go. When the call
// returns with a whole frame, the link must hand it to none of them.
TEST(ShellExit, LinkStuckInADriverCallReachesNothingOnceTheWindowIsGone) {
  FakeD2xx driver;
  FakePlatform platform;
  platform.driver = FakeD2xx::table();
  {
    fw::HeadlessBackend backend;
    fw::Application app{backend};
    auto form = std::make_unique<TForm1>(app, platform);
    form->adapter().SetLinkExitWait(std::chrono::milliseconds(0));
    form->Create();
    driver.Attach("Zarvex adapter");
    ASSERT_TRUE(Eventually([&] { return form->adapter().Link().DeviceOpen.load() != 0; }));
    driver.HoldLastRead();
    std::vector<std::uint8_t> frame = link::EncodeFrame(Hex("AF 01 05 43"));
    frame.pop_back();
    driver.Arrive(frame);
    ASSERT_TRUE(Eventually([&] { return driver.holding(); }));
    form->Destroy();
    EXPECT_FALSE(form->adapter().has_link());
    EXPECT_TRUE(driver.open());  // still inside the read
    EXPECT_TRUE(backend.errors().empty());
  }
  driver.Release();
  EXPECT_TRUE(Eventually([&] { return !driver.open(); }));
  EXPECT_EQ(driver.calls().back(), "FT_Close()");
  EXPECT_EQ(driver.misuse(), 0);
  // Nor the support log: the platform may be gone too.
  EXPECT_EQ(platform.LogLines().back(), "end");
}

// The support log tells a support person what the program found: its start
// and version, the driver, the adapter's life, a chip setting the driver
// refused, damaged settings, its end.
TEST_F(ShellTest, SupportLogTellsTheStoryOfARun) {
  platform.driver_report = "driver: loaded C:\\Program Files\\Zarvex\\FTD2XX.DLL";
  platform.registry.keys[kSettingsKey].values[L"RBTime"] = {RegValue::Type::kOther, L""};
  driver.Refuse("FT_SetLatencyTimer");
  TForm1& f = Start();
  ASSERT_EQ(backend.errors().size(), 1u);
  driver.Attach("Zarvex adapter");
  // The adapter counts as open before the chip settings are made, so wait for
  // the refusal itself: ending earlier would rightly keep it out of the log.
  const std::string refused = "driver: the driver refused the 2 ms latency timer";
  ASSERT_TRUE(Eventually([&] {
    const auto lines = platform.LogLines();
    return std::find(lines.begin(), lines.end(), refused) != lines.end();
  }));
  f.Destroy();

  EXPECT_EQ(platform.LogLines(),
            (std::vector<std::string>{"start, version 4.02", "driver: loaded C:\\Program Files\\Zarvex\\FTD2XX.DLL",
                                      "interface language ru (display language)",
                                      "settings load: Invalid data type for 'RBTime'", "adapter opened",
                                      "driver: the driver refused the 2 ms latency timer", "end",
                                      "adapter closed: the program is ending"}));
}

}  // namespace
}  // namespace zx
