// The main window's start-up, tray, status poll and exit, on the headless
// framework with the fake platform and a fake adapter driver behind a real
// link thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "framework/headless.h"
#include "link/codec.h"
#include "platform/fake/fake_platform.h"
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
    form->SetLinkExitWait(std::chrono::seconds(60));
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
  EXPECT_TRUE(f.AVC_LAN.shown());
  EXPECT_EQ(f.AVC_LAN.image_index(), kTrayRed);
  EXPECT_EQ(f.AVC_LAN.hint(), L"Zarvex Interface");
  ASSERT_EQ(f.AVC_LAN.menu.size(), 2u);
  EXPECT_EQ(f.AVC_LAN.menu[0]->caption, L"Настройка");
  EXPECT_EQ(f.AVC_LAN.menu[1]->caption, L"Выход");
  EXPECT_EQ(f.AVC_LAN.images().size(), 3u);

  EXPECT_EQ(f.window_class(), L"TForm1");
  EXPECT_EQ(f.caption(), L"Настройка Zarvex interface");
  EXPECT_EQ(f.about.Label7.caption(), L"4.02");
  EXPECT_EQ(f.PageControl1.active_page(), 4);

  EXPECT_EQ(platform.mutex_calls, std::vector<std::string>{"Zarvex Interface"});
  EXPECT_EQ(platform.mutexes.count("Zarvex Interface"), 1u);
  EXPECT_EQ(backend.quit_requests(), 0);
  EXPECT_EQ(f.Link().LinkEnabled.load(), 1);

  EXPECT_TRUE(f.Timer1.enabled());
  EXPECT_EQ(f.Timer1.interval(), 2000u);
  EXPECT_TRUE(f.Timer3.enabled());
  EXPECT_EQ(f.Timer3.interval(), 500u);
  EXPECT_FALSE(f.Timer2.enabled());
  EXPECT_EQ(f.Timer2.interval(), 1000u);  // from the loaded hold time, 1 s by default

  // The settings were loaded: a fresh system is left with the empty key.
  ASSERT_EQ(platform.registry.keys.count(kSettingsKey), 1u);
  EXPECT_TRUE(platform.registry.keys[kSettingsKey].values.empty());
}

TEST_F(ShellTest, SecondCopyLetsGoOfTheMutexAndEndsAfterItsStartUp) {
  Start();
  fw::HeadlessBackend backend2;
  fw::Application app2{backend2};
  TForm1 second(app2, platform);
  second.Create();

  EXPECT_EQ(backend2.quit_requests(), 1);
  EXPECT_EQ(platform.mutexes["Zarvex Interface"], 1);  // only the first copy holds it
  // The rest of the start-up ran all the same.
  EXPECT_EQ(second.about.Label7.caption(), L"4.02");
  EXPECT_EQ(second.Link().LinkEnabled.load(), 1);
  EXPECT_EQ(backend.quit_requests(), 0);
  second.Destroy();
}

TEST_F(ShellTest, PollShowsRedAndAsksNothingWhileNoAdapterIsOpen) {
  TForm1& f = Start();
  f.Timer1.Fire();
  f.Timer1.Fire();
  EXPECT_EQ(f.AVC_LAN.image_index(), kTrayRed);
  EXPECT_FALSE(f.Link().RequestWaiting());
  EXPECT_TRUE(driver.writes().empty());
}

TEST_F(ShellTest, TrayFollowsTheAdapterThroughOpenVersionAndUnplug) {
  TForm1& f = Start();
  driver.Attach("Zarvex adapter");
  ASSERT_TRUE(Eventually([&] { return f.Link().DeviceOpen.load() != 0; }));

  f.Timer1.Fire();
  EXPECT_EQ(f.AVC_LAN.image_index(), kTrayYellow);
  ASSERT_TRUE(Eventually([&] { return Wrote("0F 0F F5 01 0A 04 00"); }));

  // A version report turns the icon green during the hand-over.
  driver.Arrive(link::EncodeFrame(Hex("AF 01 05 43")));
  ASSERT_TRUE(backend.RunOneHandOver(20000));
  EXPECT_EQ(f.AVC_LAN.image_index(), kTrayGreen);

  // Every poll goes back to yellow with a new status request.
  f.Timer1.Fire();
  EXPECT_EQ(f.AVC_LAN.image_index(), kTrayYellow);

  driver.Unplug();
  ASSERT_TRUE(Eventually([&] { return f.Link().DeviceOpen.load() == 0; }));
  f.Timer1.Fire();
  EXPECT_EQ(f.AVC_LAN.image_index(), kTrayRed);
}

TEST_F(ShellTest, SettingsItemShowsTheWindowAndCloseSavesAndHidesIt) {
  TForm1& f = Start();
  f.AVC_LAN.Pick("N1");
  EXPECT_TRUE(f.visible());

  f.settings().RGB_Ena = 1;
  f.Button4.Click();
  EXPECT_FALSE(f.visible());
  EXPECT_EQ(platform.registry.keys[kSettingsKey].values.size(), 38u);
  EXPECT_EQ(platform.registry.keys[kSettingsKey].values[L"RGB_Ena"].text, L"1");
  EXPECT_EQ(backend.quit_requests(), 0);

  f.AVC_LAN.Pick("N1");
  EXPECT_TRUE(f.visible());
  EXPECT_EQ(f.PageControl1.active_page(), 4);
}

TEST_F(ShellTest, ExitEndsTheProgramWithoutSaving) {
  TForm1& f = Start();
  f.AVC_LAN.Pick("N1");
  f.settings().RGB_Ena = 1;
  f.AVC_LAN.Pick("N3");
  EXPECT_EQ(backend.quit_requests(), 1);
  EXPECT_FALSE(f.visible());
  EXPECT_TRUE(platform.registry.keys[kSettingsKey].values.empty());
}

TEST_F(ShellTest, EndOfProgramClosesAnOpenSilentAdapter) {
  TForm1& f = Start();
  driver.Attach("Zarvex adapter");
  ASSERT_TRUE(Eventually([&] { return f.Link().DeviceOpen.load() != 0; }));
  f.Destroy();
  EXPECT_FALSE(f.has_link());
  EXPECT_FALSE(driver.open());
  EXPECT_EQ(driver.calls().back(), "FT_Close()");
}

TEST_F(ShellTest, EndOfProgramReleasesALinkWaitingInTheHandOver) {
  TForm1& f = Start();
  driver.Attach("Zarvex adapter");
  ASSERT_TRUE(Eventually([&] { return f.Link().DeviceOpen.load() != 0; }));
  // A frame arrives but the main thread never takes the hand-over. (What the
  // program writes ends in 00; the adapter sends the frame alone.)
  std::vector<std::uint8_t> frame = link::EncodeFrame(Hex("A3 01"));
  frame.pop_back();
  driver.Arrive(frame);
  ASSERT_TRUE(Eventually([&] { return driver.pending() == 0; }));
  f.Destroy();
  EXPECT_FALSE(f.has_link());
  EXPECT_FALSE(driver.open());
}

TEST_F(ShellTest, TimersTickOnlyWhileTheWindowExists) {
  // Before Create is also where a failed creation leaves the window, while its
  // error box runs a message loop that delivers timer messages.
  form = std::make_unique<TForm1>(app, platform);
  form->SetLinkExitWait(std::chrono::seconds(60));
  for (const char* when : {"before the window", "after the window"}) {
    SCOPED_TRACE(when);
    for (fw::Timer* t : {&form->Timer1, &form->Timer2, &form->Timer3}) {
      EXPECT_FALSE(t->enabled()) << t->name();
      t->Fire();
    }
    if (!form->created()) {
      form->Create();
      EXPECT_TRUE(form->Timer1.enabled());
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
    form->SetLinkExitWait(std::chrono::milliseconds(0));
    form->Create();
    driver.Attach("Zarvex adapter");
    ASSERT_TRUE(Eventually([&] { return form->Link().DeviceOpen.load() != 0; }));
    driver.HoldLastRead();
    std::vector<std::uint8_t> frame = link::EncodeFrame(Hex("AF 01 05 43"));
    frame.pop_back();
    driver.Arrive(frame);
    ASSERT_TRUE(Eventually([&] { return driver.holding(); }));
    form->Destroy();
    EXPECT_FALSE(form->has_link());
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
                                      "settings load: Invalid data type for 'RBTime'", "adapter opened",
                                      "driver: the driver refused the 2 ms latency timer", "end",
                                      "adapter closed: the program is ending"}));
}

}  // namespace
}  // namespace zx
