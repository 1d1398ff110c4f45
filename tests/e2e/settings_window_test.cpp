// The settings window of the real program as a user meets it: opened from the
// tray menu, every tab at 100 % and 150 % display scaling (a screenshot of each
// kept in the artifacts folder, its tab captions and control positions
// checked, no tab moved by choosing another), centred on the work area
// whenever it comes back, a binding taken by example with real key presses
// and stored by "Сохранить", "Отменить" bringing back the stored binding, the
// whole round done with the keyboard alone, the window shown by another
// program and still hidden by "Закрыть", and "Выход" storing nothing. The same
// tabs in English (screenshots beside the Russian ones), chosen by the stored
// value or by an English display language, with the main window's caption
// unchanged.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <tuple>

#include "tests/e2e/program_test.h"

namespace zx::e2e {
namespace {

const std::string kKey = "Software\\Velmora\\Zarvex Adapter";
const std::string kMainClass = "TForm1";
const std::string kMainCaption = "Настройка Zarvex interface";
const std::vector<std::string> kTabCaptions = {"Назначение кнопок", "Настройка Touch Screen", "О программе",
                                               "Назначение кнопок CD", "Выбор устройства"};
const std::vector<std::string> kEnglishTabCaptions = {"Buttons", "Touch Screen", "About", "CD Buttons", "Device"};

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

Box ParseBox(const std::string& text) {
  Box b;
  std::sscanf(text.c_str(), "%d,%d,%d,%d", &b.left, &b.top, &b.right, &b.bottom);
  return b;
}

// One line of the probe's "controls".
struct Control {
  std::string cls;
  bool visible = false, enabled = false, checked = false;
  Box box;
  std::string text;
};

struct Tab {
  bool selected = false;
  Box box;
  std::string text;
};

class WindowTest : public ProgramTest {
 protected:
  // Starts the program at `dpi` and opens the window from the tray menu: its
  // item is `settings_item` in the language the program shows.
  void Open(int dpi = 96, const std::string& settings_item = "Настройка") {
    if (dpi != 96) {
      std::string out;
      ASSERT_TRUE(session().RegSet("Control Panel\\Desktop", {{{"dword", "LogPixels", std::to_string(dpi)}}}, &out))
          << out;
    }
    ASSERT_NE(StartProgram(), nullptr);
    PickTrayItem(settings_item);
    ExpectShown();
  }

  void ExpectShown() {
    const auto shown = session().Probe({"find-window", kMainClass, kMainCaption, "10"});
    ASSERT_EQ(shown.status, 0) << shown.Text();
    ASSERT_EQ(Fields(shown.lines.back())[3], "1") << "the settings window is not showing";
  }

  void ExpectHidden(const std::string& what) {
    const auto gone = session().Probe({"wait-gone", kMainClass, kMainCaption, "10"});
    EXPECT_EQ(gone.status, 0) << what << ": " << gone.Text();
  }

  void Probe(const std::vector<std::string>& args) {
    const auto r = session().Probe(args);
    ASSERT_EQ(r.status, 0) << args[0] << ": " << r.Text();
  }
  void Click(const std::string& caption) { Probe({"click", caption, kMainClass}); }

  std::vector<Tab> Tabs() {
    std::vector<Tab> tabs;
    for (const auto& line : session().Probe({"tabs", kMainClass}).lines) {
      const auto f = Fields(line);
      if (f.size() >= 5 && f[0] == "tab") tabs.push_back({f[2] == "1", ParseBox(f[3]), f[4]});
    }
    return tabs;
  }

  // Clicks the tab and waits (bounded) until it is the selected one.
  void ChooseTab(int index) {
    Probe({"tabs", kMainClass, std::to_string(index)});
    for (int i = 0; i < 50; ++i) {
      const auto tabs = Tabs();
      if (static_cast<int>(tabs.size()) > index && tabs[static_cast<size_t>(index)].selected) return;
    }
    ADD_FAILURE() << "tab " << index << " was not chosen by its click";
  }

  // The window's visible children of `cls`, in their order.
  std::vector<Control> Visible(const std::string& cls) {
    std::vector<Control> out;
    for (const auto& line : session().Probe({"controls", kMainClass}).lines) {
      const auto f = Fields(line);
      if (f.size() < 7 || f[0] != "control" || f[1] != cls || f[2] != "1") continue;
      out.push_back({f[1], true, f[3] == "1", f[4] == "1", ParseBox(f[5]), f.size() > 6 ? f[6] : ""});
    }
    return out;
  }

  std::optional<Control> Find(const std::string& cls, const std::string& text) {
    for (const Control& c : Visible(cls))
      if (c.text == text) return c;
    return std::nullopt;
  }

  // The window's visible controls once all of `wanted` (class, text) show in
  // one look, or the last look after a bounded wait. A control's text comes
  // from the program's thread (WM_GETTEXT): one that did not answer in time,
  // on a loaded machine, shows no text in that look.
  std::vector<Control> ShownWith(const std::vector<std::pair<std::string, std::string>>& wanted) {
    std::vector<Control> shown;
    for (int i = 0; i < 20; ++i) {
      shown.clear();
      for (const auto& line : session().Probe({"controls", kMainClass}).lines) {
        const auto f = Fields(line);
        if (f.size() < 7 || f[0] != "control" || f[2] != "1") continue;
        shown.push_back({f[1], true, f[3] == "1", f[4] == "1", ParseBox(f[5]), f[6]});
      }
      bool all = true;
      for (const auto& [cls, text] : wanted)
        all = all && std::any_of(shown.begin(), shown.end(),
                                 [&](const Control& c) { return c.cls == cls && c.text == text; });
      if (all) break;
    }
    return shown;
  }

  // The window lies inside the primary monitor's work area, centred on it.
  void ExpectCentredOnTheWorkArea(const std::string& when) {
    SCOPED_TRACE(when);
    const auto w = session().Probe({"find-window", kMainClass, kMainCaption, "5"});
    ASSERT_EQ(w.status, 0) << w.Text();
    const Box window = ParseBox(Fields(w.lines.back())[4]);
    Box work;
    for (const auto& line : session().Probe({"work-area"}).lines) {
      const auto f = Fields(line);
      if (f.size() >= 2 && f[0] == "work") work = ParseBox(f[1]);
    }
    ASSERT_GT(work.width(), 0) << "no work area";
    EXPECT_GE(window.left, work.left);
    EXPECT_GE(window.top, work.top);
    EXPECT_LE(window.right, work.right);
    EXPECT_LE(window.bottom, work.bottom);
    EXPECT_NEAR(window.left + window.right, work.left + work.right, 2) << "not centred across";
    EXPECT_NEAR(window.top + window.bottom, work.top + work.bottom, 2) << "not centred from top to bottom";
  }

  // Waits (bounded) until the n-th visible edit shows `text`.
  std::string EditText(size_t n, const std::string& want) {
    std::string last;
    for (int i = 0; i < 50; ++i) {
      const auto edits = Visible("Edit");
      last = edits.size() > n ? edits[n].text : "(no such edit)";
      if (last == want) break;
    }
    return last;
  }

  // Waits (bounded) until the check box's tick is `want`.
  bool Checked(const std::string& caption, bool want) {
    for (int i = 0; i < 50; ++i) {
      const auto c = Find("Button", caption);
      if (c && c->checked == want) return true;
    }
    return false;
  }

  bool EditEnabled(size_t n, bool want) {
    for (int i = 0; i < 50; ++i) {
      const auto edits = Visible("Edit");
      if (edits.size() > n && edits[n].enabled == want) return true;
    }
    return false;
  }

  RegKey Stored() { return session().RegQuery(kKey); }
  static std::string Value(const RegKey& key, const std::string& name) {
    auto it = key.values.find(name);
    return it == key.values.end() ? "(none)" : it->second.data;
  }
};


// UTF-8 Cyrillic: the lead bytes of U+0400 to U+04FF.
bool HasCyrillic(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0xD0 && c <= 0xD3) return true;
  return false;
}

// One way a user can meet the window: a screen, a display scale, a language.
struct Shown {
  int screen_width, screen_height;
  int dpi;
  bool english;
  // The whole window, frame and caption included, within this: what the
  // screen leaves above a taskbar (40 px at 100 %, 60 at 150 %).
  int max_width, max_height;
};

// A target a fingertip can hit: at least this high at the scale.
int MinTarget(int dpi) { return dpi >= 144 ? 36 : 24; }

// The gap between two boxes: how far apart they are across or down, whichever
// is more; negative when they overlap.
int Gap(const Box& a, const Box& b) {
  const int across = std::max(a.left, b.left) - std::min(a.right, b.right);
  const int down = std::max(a.top, b.top) - std::min(a.bottom, b.bottom);
  return std::max(across, down);
}

bool Inside(const Box& inner, const Box& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

std::string Describe(const Box& b) {
  return std::to_string(b.left) + "," + std::to_string(b.top) + "," + std::to_string(b.right) + "," +
         std::to_string(b.bottom);
}

class ScaledWindowTest : public WindowTest, public ::testing::WithParamInterface<Shown> {
 protected:
  Session::Options SessionOptions() const override {
    Session::Options o;
    o.width = GetParam().screen_width;
    o.height = GetParam().screen_height;
    return o;
  }
};

// The geometry over the real windows, tab by tab: the window fits, its tabs
// take at most two rows and never move, every control is whole inside its
// tab, every target is a fingertip's size and apart from the next; in English
// no Russian word is left, the tab sheets' own texts included.
TEST_P(ScaledWindowTest, EveryTabFitsTheScreenWithFingertipTargets) {
  const Shown& shown = GetParam();
  const int dpi = shown.dpi;
  const bool english = shown.english;
  // MAP on, so that its row opens the key picker at the end.
  std::vector<std::array<std::string, 3>> stored = {{"sz", "MAP_Enable", "1"}};
  // Chosen before: the stored value, under a Russian display language.
  if (english) stored.push_back({"sz", "Language", "en"});
  std::string out;
  ASSERT_TRUE(session().RegSet(kKey, stored, &out)) << out;
  Open(dpi, english ? "Settings" : "Настройка");
  if (HasFatalFailure()) return;

  const auto w = session().Probe({"find-window", kMainClass, kMainCaption, "5"});
  ASSERT_EQ(w.status, 0) << w.Text();
  const Box window = ParseBox(Fields(w.lines.back())[4]);
  EXPECT_LE(window.width(), shown.max_width) << Describe(window);
  EXPECT_LE(window.height(), shown.max_height) << Describe(window);
  EXPECT_TRUE(Inside(window, {0, 0, shown.screen_width, shown.screen_height})) << Describe(window);
  ExpectCentredOnTheWorkArea("first showing");

  auto tabs = Tabs();
  const auto& captions = english ? kEnglishTabCaptions : kTabCaptions;
  ASSERT_EQ(tabs.size(), captions.size());
  std::set<int> rows;
  for (size_t i = 0; i < tabs.size(); ++i) {
    EXPECT_EQ(tabs[i].text, captions[i]);
    rows.insert(tabs[i].box.top);
    EXPECT_GE(tabs[i].box.height(), MinTarget(dpi)) << tabs[i].text;
    EXPECT_TRUE(Inside(tabs[i].box, window)) << tabs[i].text;
    for (size_t j = 0; j < i; ++j)
      EXPECT_GE(Gap(tabs[i].box, tabs[j].box), 4) << tabs[i].text << " and " << tabs[j].text;
  }
  EXPECT_LE(rows.size(), 2u) << "tab rows";
  EXPECT_TRUE(tabs[4].selected) << "the first showing presents the device tab";
  int tabs_bottom = 0;
  for (const Tab& t : tabs) tabs_bottom = std::max(tabs_bottom, t.box.bottom);

  const std::string close_caption = english ? "Close" : "Закрыть";
  const auto close = Find("Button", close_caption);
  ASSERT_TRUE(close) << "no \"" << close_caption << "\"";

  // The window's visible controls now: every target a fingertip's size and
  // apart from the next, every control whole inside the window and, on a
  // tab, inside its sheet. In English no Russian word is left, the tab
  // sheets' own texts included.
  const auto expect_fingertip_targets = [&](bool on_a_tab) {
    std::vector<Control> targets;
    std::vector<Control> labels;
    for (const auto& line : session().Probe({"controls", kMainClass}).lines) {
      const auto f = Fields(line);
      if (f.size() < 8 || f[0] != "control" || f[2] != "1") continue;
      const Control c{f[1], true, f[3] == "1", f[4] == "1", ParseBox(f[5]), f[6]};
      if (english && (c.cls == "Button" || c.cls == "Static" || c.cls == "ZxTabSheet")) {
        EXPECT_FALSE(HasCyrillic(c.text)) << c.cls << " \"" << c.text << "\"";
      }
      if (c.cls == "Static") labels.push_back(c);
      const bool tappable = (c.cls == "Button" && f[7] != "group") || c.cls == "Edit" || c.cls == "ComboBox" ||
                            c.cls == "ScrollBar";
      if (tappable) targets.push_back(c);
    }
    ASSERT_FALSE(targets.empty());
    for (const Control& c : targets) {
      EXPECT_GE(c.box.height(), MinTarget(dpi)) << c.cls << " \"" << c.text << "\" " << Describe(c.box);
      EXPECT_GE(c.box.width(), MinTarget(dpi)) << c.cls << " \"" << c.text << "\" " << Describe(c.box);
      EXPECT_TRUE(Inside(c.box, window)) << "\"" << c.text << "\" is cut off: " << Describe(c.box);
      if (c.text == close_caption || !on_a_tab) continue;
      // Inside the sheet: below the tab rows and above "Закрыть".
      EXPECT_GT(c.box.top, tabs_bottom) << "\"" << c.text << "\" overlaps the tab row";
      EXPECT_LT(c.box.bottom, close->box.top) << "\"" << c.text << "\" runs below the tabs";
    }
    for (size_t i = 0; i < targets.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        EXPECT_GE(Gap(targets[i].box, targets[j].box), 4)
            << "\"" << targets[i].text << "\" " << Describe(targets[i].box) << " and \"" << targets[j].text << "\" "
            << Describe(targets[j].box);
    for (const Control& c : labels) {
      EXPECT_TRUE(Inside(c.box, window)) << "\"" << c.text << "\" is cut off: " << Describe(c.box);
      if (on_a_tab) {
        EXPECT_LT(c.box.bottom, close->box.top) << "\"" << c.text << "\" runs below the tabs";
      }
    }
  };

  const std::string scale = std::to_string(dpi * 100 / 96);
  for (int tab : {4, 0, 1, 2, 3}) {
    SCOPED_TRACE("tab " + std::to_string(tab));
    ChooseTab(tab);
    // Choosing a tab leaves every tab where it was: a touch finds the next
    // one where it saw it.
    const auto now = Tabs();
    ASSERT_EQ(now.size(), tabs.size());
    for (size_t i = 0; i < now.size(); ++i) {
      EXPECT_EQ(Describe(now[i].box), Describe(tabs[i].box)) << "choosing tab " << tab << " moved tab " << i;
    }
    session().Screenshot(std::string("SettingsWindow_") + (english ? "en_" : "") + scale + "_tab" +
                         std::to_string(tab + 1));
    expect_fingertip_targets(true);
    if (tab == 2) {
      // The language list, opened by a tap: each of its two items a target too.
      Probe({"click-child", kMainClass, "ComboBox", "0"});
      Box list;
      for (int i = 0; i < 50 && list.height() == 0; ++i) {
        for (const auto& line : session().Probe({"list-windows"}).lines) {
          const auto f = Fields(line);
          if (f.size() >= 6 && f[0] == "window" && f[3] == "1" && f[5] == "ComboLBox") list = ParseBox(f[4]);
        }
      }
      EXPECT_GE(list.height(), 2 * MinTarget(dpi)) << "the open list's items: " << Describe(list);
      session().Screenshot(std::string("SettingsWindow_") + (english ? "en_" : "") + scale + "_language_list");
      Probe({"keys", "0x1B"});  // Esc closes it unchanged
    }
  }

  // The key picker over the window, opened from MAP's row (the tab's second
  // visible button).
  SCOPED_TRACE("key picker");
  ChooseTab(0);
  Probe({"click-child", kMainClass, "Button", "1"});
  ASSERT_TRUE(ShownWith({{"Button", "F1"}}).size() > 0);
  ASSERT_TRUE(Find("Button", "F1")) << "the key picker did not open";
  session().Screenshot(std::string("SettingsWindow_") + (english ? "en_" : "") + scale + "_picker");
  expect_fingertip_targets(false);
}

INSTANTIATE_TEST_SUITE_P(Screen, ScaledWindowTest,
                         ::testing::Values(Shown{800, 480, 96, false, 800, 440},
                                           Shown{1280, 720, 144, false, 1280, 660},
                                           Shown{800, 480, 96, true, 800, 440},
                                           Shown{1280, 720, 144, true, 1280, 660}),
                         [](const auto& info) {
                           return std::string(info.param.english ? "English" : "") +
                                  (info.param.dpi == 96 ? "800x480At100" : "1280x720At150");
                         });

// A screen lower than the window: the window keeps its caption on the screen,
// where it can be taken and moved.
class SmallScreenTest : public WindowTest {
 protected:
  Session::Options SessionOptions() const override {
    Session::Options o;
    o.width = 640;
    o.height = 400;
    return o;
  }
};

TEST_F(SmallScreenTest, TheCaptionStaysOnTheScreen) {
  Open(144);
  if (HasFatalFailure()) return;
  const auto w = session().Probe({"find-window", kMainClass, kMainCaption, "5"});
  ASSERT_EQ(w.status, 0) << w.Text();
  const Box window = ParseBox(Fields(w.lines.back())[4]);
  EXPECT_GT(window.height(), 400) << "the case needs a window taller than the screen";
  EXPECT_GE(window.left, 0);
  EXPECT_GE(window.top, 0);
  EXPECT_LT(window.top + 20, 400);
}

// Wherever the window was left, it comes back in the middle of the work area,
// clear of the taskbar.
TEST_F(WindowTest, ComesBackCentredOnTheWorkAreaWhereverItWasLeft) {
  Open();
  if (HasFatalFailure()) return;
  Probe({"move-window", kMainClass, kMainCaption, "640", "300"});  // still all on screen
  Click("Закрыть");
  ExpectHidden("\"Закрыть\" left the window on screen");
  PickTrayItem("Настройка");
  ExpectShown();
  ExpectCentredOnTheWorkArea("shown again after a move");
  // "Настройка" while the window shows brings it to the front where the user
  // has put it.
  Probe({"move-window", kMainClass, kMainCaption, "5", "5"});
  PickTrayItem("Настройка");
  const auto w = session().Probe({"find-window", kMainClass, kMainCaption, "5"});
  ASSERT_EQ(w.status, 0) << w.Text();
  const Box box = ParseBox(Fields(w.lines.back())[4]);
  EXPECT_EQ(std::make_pair(box.left, box.top), std::make_pair(5, 5)) << "moved while it showed";
}

// The hold time by taps alone: two taps on "+" take it from 2 to 4 seconds,
// shown at once and stored by "Закрыть".
TEST_F(WindowTest, HoldTimeIsSteppedByTaps) {
  std::string out;
  ASSERT_TRUE(session().RegSet(kKey, {{{"sz", "RBTime", "2"}, {"sz", "RB_Enable", "1"}}}, &out)) << out;
  Open();
  if (HasFatalFailure()) return;
  ChooseTab(1);
  ASSERT_TRUE(ShownWith({{"Static", "2"}}).size() > 0);
  ASSERT_TRUE(Find("Static", "2")) << "the stored hold time is not shown";
  Click("+");
  Click("+");
  bool four = false;
  for (int i = 0; i < 50 && !four; ++i) four = Find("Static", "4").has_value();
  EXPECT_TRUE(four) << "two taps on \"+\" did not make it 4";
  Click("Закрыть");
  ExpectHidden("\"Закрыть\" left the window on screen");
  RegKey saved;
  for (int i = 0; i < 50 && Value(saved, "RBTime") != "4"; ++i) saved = Stored();
  EXPECT_EQ(Value(saved, "RBTime"), "4");
}

TEST_F(WindowTest, BindingTakenByExampleIsStoredBySaveAndCancelBringsBackTheStoredOne) {
  Open();
  if (HasFatalFailure()) return;
  ChooseTab(0);

  // MENU is switched off: its edit is greyed until the box is ticked.
  ASSERT_EQ(Visible("Edit").size(), 6u);
  EXPECT_TRUE(EditEnabled(2, false));
  Click("MENU");
  ASSERT_TRUE(EditEnabled(2, true)) << "ticking MENU left its edit greyed";
  EXPECT_TRUE(Checked("MENU", true));

  // Focus the edit with a click, then Ctrl+Shift+F5 as real key presses.
  Probe({"click-child", kMainClass, "Edit", "2"});
  Probe({"keys", "0x11", "0x10", "0x74"});
  EXPECT_EQ(EditText(2, "CTRL+SHIFT+F5"), "CTRL+SHIFT+F5");
  EXPECT_EQ(Stored().values.size(), 0u) << "nothing is stored before a save";

  Click("Сохранить");
  RegKey saved;
  for (int i = 0; i < 50 && Value(saved, "menuKey") != "116"; ++i) saved = Stored();
  EXPECT_EQ(Value(saved, "MENU_Enable"), "1");
  EXPECT_EQ(Value(saved, "menuKey"), "116");
  EXPECT_EQ(Value(saved, "menuStat"), "3");
  EXPECT_EQ(saved.values.size(), 38u);

  // Another key, then "Отменить": the stored binding, written with the blank.
  Probe({"click-child", kMainClass, "Edit", "2"});
  Probe({"keys", "0x41"});
  EXPECT_EQ(EditText(2, "A"), "A");
  Click("Отменить");
  EXPECT_EQ(EditText(2, "CTRL+SHIFT+ F5"), "CTRL+SHIFT+ F5");
  EXPECT_EQ(Value(Stored(), "menuKey"), "116");
}

TEST_F(WindowTest, UsableWithTheKeyboardAlone) {
  Open();
  if (HasFatalFailure()) return;
  const auto focused = [&] {
    for (const auto& line : session().Probe({"controls", kMainClass}).lines) {
      const auto f = Fields(line);
      if (f.size() >= 7 && f[0] == "focus") return f[5] + " " + f[6];
    }
    return std::string("(nothing)");
  };
  Probe({"keys", "0x11", "0x09"});  // Ctrl+Tab: from the last tab to the first
  bool first = false;
  for (int i = 0; i < 50 && !first; ++i) first = Tabs().at(0).selected;
  ASSERT_TRUE(first) << "Ctrl+Tab did not change the tab";
  // Tab into the sheet: MAP's check box, Space ticks it, Tab goes on to its edit.
  for (int i = 0; i < 3 && focused() != "Button MAP"; ++i) Probe({"keys", "0x09"});
  ASSERT_EQ(focused(), "Button MAP");
  Probe({"keys", "0x20"});
  ASSERT_TRUE(Checked("MAP", true)) << "Space did not tick MAP";
  Probe({"keys", "0x09"});
  ASSERT_EQ(focused().rfind("Edit", 0), 0u) << focused();
  Probe({"keys", "0x12", "0x28"});  // Alt+Down
  EXPECT_EQ(EditText(0, "ALT+Down"), "ALT+Down");
  // On through the switched-off rows to "Сохранить", and Enter presses it.
  for (int i = 0; i < 8 && focused() != "Button Сохранить"; ++i) Probe({"keys", "0x09"});
  ASSERT_EQ(focused(), "Button Сохранить");
  Probe({"keys", "0x0D"});
  RegKey saved;
  for (int i = 0; i < 50 && Value(saved, "mapKey") != "40"; ++i) saved = Stored();
  EXPECT_EQ(Value(saved, "MAP_Enable"), "1");
  EXPECT_EQ(Value(saved, "mapKey"), "40");
  EXPECT_EQ(Value(saved, "mapStat"), "4");
  ExpectShown();
}

TEST_F(WindowTest, ShownByAnotherProgramIsStillHiddenByClose) {
  ASSERT_NE(StartProgram(), nullptr);
  // The key is made by the start-up, after the window: then it is there to show.
  bool started = false;
  for (int i = 0; i < 100 && !started; ++i) started = Stored().exists;
  ASSERT_TRUE(started);
  // Not through the program: another process shows the hidden window.
  Probe({"show-window", kMainClass, kMainCaption, "5"});  // SW_SHOW
  ExpectShown();
  if (HasFatalFailure()) return;
  Click("Закрыть");
  ExpectHidden("\"Закрыть\" left a window shown by another program on screen");
  EXPECT_EQ(Stored().values.size(), 38u) << "\"Закрыть\" saves everything";

  // Minimised by another program while hidden: "Настройка" brings it back.
  Probe({"show-window", kMainClass, kMainCaption, "7"});  // SW_SHOWMINNOACTIVE
  PickTrayItem("Настройка");
  ExpectShown();
  const auto w = session().Probe({"find-window", kMainClass, kMainCaption, "5"});
  ASSERT_EQ(w.status, 0);
  const Box box = ParseBox(Fields(w.lines.back())[4]);
  EXPECT_GT(box.height(), 300) << "the window came back minimised: " << w.Text();
}

TEST_F(WindowTest, ExitWithUnsavedChangesStoresNothing) {
  Open();
  if (HasFatalFailure()) return;
  ChooseTab(0);
  Click("MAP");
  ASSERT_TRUE(Checked("MAP", true));
  PickTrayItem("Выход");
  ExpectHidden("the window stayed after \"Выход\"");
  const RegKey stored = Stored();
  EXPECT_TRUE(stored.exists);
  EXPECT_TRUE(stored.values.empty()) << "\"Выход\" stored " << stored.values.size() << " values";
}

class EnglishDisplayTest : public WindowTest {
 protected:
  Session::Options SessionOptions() const override {
    Session::Options o;
    o.russian_display = false;
    return o;
  }
};

TEST_F(EnglishDisplayTest, NothingStoredShowsEveryTabInEnglishUnderTheSameWindowCaption) {
  // The tray item is English, and ExpectShown finds the window by its
  // unchanged class and caption.
  Open(96, "Settings");
  if (HasFatalFailure()) return;
  auto tabs = Tabs();
  ASSERT_EQ(tabs.size(), kEnglishTabCaptions.size());
  for (int tab : {4, 0, 1, 2, 3}) {
    ChooseTab(tab);
    EXPECT_EQ(Tabs()[static_cast<size_t>(tab)].text, kEnglishTabCaptions[static_cast<size_t>(tab)]);
    int seen = 0;
    for (const std::string cls : {"Button", "Static"}) {
      for (const Control& c : Visible(cls)) {
        EXPECT_FALSE(HasCyrillic(c.text)) << "tab " << tab << ": \"" << c.text << "\"";
        ++seen;
      }
    }
    EXPECT_GT(seen, 1) << "tab " << tab << " shows no captions";
  }
  // Nothing chosen, nothing stored: the next start follows the display again.
  Click("Close");
  ExpectHidden("\"Close\" left the window showing");
  const RegKey saved = Stored();
  EXPECT_EQ(saved.values.size(), 38u);
  EXPECT_EQ(Value(saved, "Language"), "(none)");
}

TEST_F(WindowTest, LanguagePickedOnTheAboutTabTakesEffectAtOnceAndIsStoredByClose) {
  Open();
  if (HasFatalFailure()) return;
  ChooseTab(2);
  ASSERT_TRUE(Find("ComboBox", "Русский")) << "no language choice on the about tab";
  // Down in the closed drop-down list selects the next item, as a keyboard
  // user would pick it.
  Probe({"click-child", kMainClass, "ComboBox", "0"});
  Probe({"keys", "0x0D"});
  Probe({"keys", "0x28"});
  bool english = false;
  for (int i = 0; i < 50 && !english; ++i) english = Tabs().at(0).text == "Buttons";
  ASSERT_TRUE(english) << "the tabs did not turn English: " << Tabs().at(0).text;
  EXPECT_TRUE(Find("Static", "Program version"));
  EXPECT_TRUE(Find("Button", "Close"));
  ExpectShown();  // the same caption
  EXPECT_EQ(Value(Stored(), "Language"), "(none)") << "stored before a save";

  Click("Close");
  ExpectHidden("\"Close\" left the window showing");
  const RegKey saved = Stored();
  EXPECT_EQ(Value(saved, "Language"), "en");
  EXPECT_EQ(saved.values.size(), 39u) << "the 38 values and the language";
  // The tray menu speaks English too.
  PickTrayItem("Settings");
  ExpectShown();
}

}  // namespace
}  // namespace zx::e2e
