// Pictures for the user guide, taken of the real program as a user sees it in
// the demo: the tray icon, then the settings window tab by tab, with the
// adapter answering so that its version and mode show, and the calibration
// screen; the key picker open on a binding row, as a touch binds a key; the
// whole of an 800x480 screen with the window on it; in Russian, then in
// English ("-en"), switched on the about tab. `make guide-images` copies them
// from StateDir()/guide into docs/images.
#include <filesystem>

#include "tests/e2e/program_test.h"

namespace zx::e2e {
namespace {

constexpr const char* kCaption = "Настройка Zarvex interface";

class GuidePictures : public ProgramTest {
 protected:
  // Picks English on the about tab, as a user does, and waits until it shows.
  void PickEnglish() {
    ASSERT_EQ(session().Probe({"select-tab", "2", "TForm1"}).status, 0);
    ASSERT_EQ(session().Probe({"click-child", "TForm1", "ComboBox", "0"}).status, 0);
    ASSERT_EQ(session().Probe({"keys", "0x0D"}).status, 0);
    ASSERT_EQ(session().Probe({"keys", "0x28"}).status, 0);
    const bool english = Within(10s, [&] {
      for (const auto& line : session().Probe({"tabs", "TForm1"}).lines)
        if (line.find("\tAbout") != std::string::npos) return true;
      return false;
    });
    ASSERT_TRUE(english) << "the window did not turn English";
  }
};

// The car's screen: 800x480, the window on it whole.
class GuideOnACarScreen : public GuidePictures {
 protected:
  Session::Options SessionOptions() const override { return Session::Options::CarScreen(); }
};

TEST_F(GuideOnACarScreen, TheWindowOnAnEightHundredByFourEightyScreen) {
  const std::filesystem::path dir = StateDir() / "guide";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(session().RegSet("Software\\Velmora\\Zarvex Adapter",
                               {{{"sz", "MAP_Enable", "1"}, {"sz", "mapKey", "77"}, {"sz", "mapStat", "1"},
                                 {"sz", "MENU_Enable", "1"}, {"sz", "menuKey", "116"}, {"sz", "menuStat", "3"}}}));
  ASSERT_NE(StartProgram(), nullptr);
  PickTrayItem("Настройка");
  ASSERT_EQ(session().Probe({"wait-shown", "TForm1", kCaption, "20"}).status, 0);
  for (const std::string suffix : {"", "-en"}) {
    if (!suffix.empty()) PickEnglish();
    if (HasFatalFailure()) return;
    ASSERT_EQ(session().Probe({"select-tab", "0", "TForm1"}).status, 0);
    const auto shot = session().Probe({"screenshot", (dir / ("screen-800x480" + suffix + ".png")).string()});
    EXPECT_EQ(shot.status, 0) << shot.Text();
  }
}

TEST_F(GuidePictures, TrayAndEveryTabOfTheSettingsWindow) {
  // The tabs in the window's order.
  const char* tabs[] = {"tab-buttons", "tab-touch", "tab-about", "tab-cd-buttons", "tab-device"};
  const std::filesystem::path dir = StateDir() / "guide";
  std::filesystem::create_directories(dir);

  // A few bindings and the right click, so that the tabs show them in use.
  ASSERT_TRUE(session().RegSet("Software\\Velmora\\Zarvex Adapter",
                               {{{"sz", "MAP_Enable", "1"}, {"sz", "mapKey", "77"}, {"sz", "mapStat", "1"},
                                 {"sz", "MENU_Enable", "1"}, {"sz", "menuKey", "116"}, {"sz", "menuStat", "3"},
                                 {"sz", "FF_Enable", "1"}, {"sz", "FFKey", "39"},
                                 {"sz", "RR_Enable", "1"}, {"sz", "RRKey", "37"},
                                 {"sz", "RB_Enable", "1"}, {"sz", "RBTime", "2"}}}));
  sim().SetAutoAnswer(true);
  sim().Attach();
  ASSERT_NE(StartProgram(), nullptr);
  ASSERT_EQ(ExpectOpenAndConfigure(sim(), 20s), "");
  ASSERT_TRUE(sim().WaitFor([](const sim::Event& e) { return e.kind == sim::Event::Kind::kAnswer; }, 10s));
  const auto green = session().Probe({"tray-icons", "10", "green"});
  ASSERT_EQ(green.status, 0) << green.Text();
  const auto tray = session().Probe({"screenshot", (dir / "tray.png").string(), "-", "Wine System Tray"});
  EXPECT_EQ(tray.status, 0) << tray.Text();

  PickTrayItem("Настройка");
  const auto shown = session().Probe({"wait-shown", "TForm1", kCaption, "20"});
  ASSERT_EQ(shown.status, 0) << shown.Text();
  // The Russian interface (a Russian display language, nothing chosen), then
  // the English one as a user picks it on the about tab: "-en" pictures.
  for (const std::string suffix : {"", "-en"}) {
    if (!suffix.empty()) PickEnglish();
    if (HasFatalFailure()) return;
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(tabs[i]);
      const auto tab = session().Probe({"select-tab", std::to_string(i), "TForm1"});
      ASSERT_EQ(tab.status, 0) << tab.Text();
      const auto shot = session().Probe(
          {"screenshot", (dir / (std::string(tabs[i]) + suffix + ".png")).string(), "TForm1", kCaption});
      EXPECT_EQ(shot.status, 0) << shot.Text();
    }
    {
      // The key picker of MENU's row (its pick button is the tab's sixth
      // visible button: each row's check box, then its pick button), bound
      // to Ctrl+Shift+F5; its Cancel puts it away.
      SCOPED_TRACE("key picker");
      ASSERT_EQ(session().Probe({"select-tab", "0", "TForm1"}).status, 0);
      ASSERT_EQ(session().Probe({"click-child", "TForm1", "Button", "5"}).status, 0);
      const auto shot =
          session().Probe({"screenshot", (dir / ("key-picker" + suffix + ".png")).string(), "TForm1", kCaption});
      EXPECT_EQ(shot.status, 0) << shot.Text();
      const auto cancel = session().Probe({"click", suffix.empty() ? "Отмена" : "Cancel"});
      ASSERT_EQ(cancel.status, 0) << cancel.Text();
    }
    if (suffix.empty()) {
      // The calibration screen, as "OK" on the touch tab shows it; Esc puts it away.
      ASSERT_EQ(session().Probe({"select-tab", "1", "TForm1"}).status, 0);
      const auto ok = session().Probe({"press", "OK", "TForm1"});
      ASSERT_EQ(ok.status, 0) << ok.Text();
      const auto screen = session().Probe({"wait-shown", "TForm4", "-", "10"});
      ASSERT_EQ(screen.status, 0) << screen.Text();
      ASSERT_EQ(session().Probe({"wait-pixel", "50", "50", "FF0000", "10"}).status, 0) << "no red cross";
      const auto shot = session().Probe({"screenshot", (dir / "calibration.png").string(), "TForm4", "-"});
      EXPECT_EQ(shot.status, 0) << shot.Text();
      const auto closed = session().Probe({"close-window", "TForm4", "-"});
      ASSERT_EQ(closed.status, 0) << closed.Text();
      ASSERT_EQ(session().Probe({"wait-gone", "TForm4", "-", "10"}).status, 0);
    }
  }
}

}  // namespace
}  // namespace zx::e2e
