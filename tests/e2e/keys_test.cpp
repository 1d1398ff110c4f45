// Reports from the head unit turned into requests and keystrokes by the real
// program: a version report selects the reported mode and sends it back, a
// bound button presses its key with its modifiers as injected input seen from
// another process, with the scan code and extended flag a keyboard gives, the
// hard buttons beep afterwards and the CD buttons do not, a disabled or
// unknown button does nothing, and a media key captured in the settings window
// is stored, shown and pressed as itself.
//
// "Nothing happened" is shown without waiting out a period: after the report
// under test the simulator sends a version report that changes the mode, and
// frames are handled in order, so once that mode request is written the
// report before it has been handled in full.
#include <map>
#include <set>

#include "tests/e2e/program_test.h"

namespace zx::e2e {
namespace {

using Kind = sim::Event::Kind;

const std::string kKey = "Software\\Velmora\\Zarvex Adapter";
const Bytes kModeCdCh = {0x0F, 0x0F, 0xFA, 0x01, 0x05, 0x05, 0x04, 0x00};    // FA 01
const Bytes kModeCdDisc = {0x0F, 0x0F, 0xFA, 0x02, 0x05, 0x04, 0x04, 0x00};  // FA 02
const Bytes kBeep = {0x0F, 0x0F, 0xF0, 0x01, 0x05, 0x0F, 0x04, 0x00};        // F0 01

struct KeyEvent {
  bool down;
  unsigned vk;
  bool injected;
  unsigned long time;  // the event's own time stamp, ms
  size_t line;
  unsigned raw_vk;     // as the hook saw it, left and right apart
  unsigned flags;      // the hook's LLKHF_*
  unsigned scan;
};

constexpr unsigned kExtended = 0x01;  // LLKHF_EXTENDED

// Left and right variants stand for the generic modifier key.
unsigned Generic(unsigned vk) {
  if (vk == 0xA0 || vk == 0xA1) return 0x10;
  if (vk == 0xA2 || vk == 0xA3) return 0x11;
  if (vk == 0xA4 || vk == 0xA5) return 0x12;
  return vk;
}

std::vector<KeyEvent> KeyEvents(const Child& watch, size_t from) {
  std::vector<KeyEvent> out;
  const auto lines = watch.Lines();
  for (size_t i = from; i < lines.size(); ++i) {
    const auto f = Fields(lines[i]);
    if (f.size() < 7 || f[0] != "key") continue;
    const auto vk = static_cast<unsigned>(std::stoul(f[2]));
    out.push_back({f[1] == "down", Generic(vk), f[4] == "1", std::stoul(f[5]), i, vk,
                   static_cast<unsigned>(std::stoul(f[3], nullptr, 16)),
                   f.size() > 7 ? static_cast<unsigned>(std::stoul(f[7], nullptr, 16)) : 0u});
  }
  return out;
}

std::string Describe(const std::vector<KeyEvent>& keys) {
  std::string s;
  for (const auto& k : keys)
    s += std::string(" ") + (k.down ? "down " : "up ") + std::to_string(k.vk) +
         (k.injected ? "" : " (not injected)");
  return s.empty() ? " (none)" : s;
}

class KeysTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    std::string out;
    ASSERT_TRUE(session().RegSet(kKey,
                                 {{{"sz", "MAP_Enable", "1"},
                                   {"sz", "mapKey", "65"},
                                   {"sz", "mapStat", "3"},
                                   {"sz", "FF_Enable", "1"},
                                   {"sz", "FFKey", "39"},
                                   {"sz", "FFStat", "0"},
                                   {"sz", "DEST_Enable", "0"},
                                   {"sz", "destKey", "66"},
                                   {"sz", "destStat", "1"},
                                   {"sz", "CALENDAR_Enable", "1"},
                                   {"sz", "calendKey", "67"},
                                   {"sz", "calendStat", "0"},
                                   {"sz", "RR_Enable", "1"},
                                   {"sz", "RRKey", "163"},  // the right Ctrl key
                                   {"sz", "RRStat", "0"}}},
                                 &out))
        << out;
    sim().Attach();
    ASSERT_NE(StartProgram(), nullptr);
    ASSERT_EQ(ExpectOpenAndConfigure(sim(), 30s), "");
    watch_ = session().WatchInput();
    ASSERT_NE(watch_, nullptr) << "watch-input did not get ready";
  }

  void TearDown() override {
    watch_.reset();
    ProgramTest::TearDown();
  }

  // The next write that is not a status poll.
  std::optional<sim::Event> NextRequest(Ms timeout) {
    return sim().WaitFor(
        [](const sim::Event& e) { return e.kind == Kind::kWrite && e.bytes != StatusWrite(); },
        timeout);
  }

  // Waits until `n` key events have come since line `from`.
  std::vector<KeyEvent> WaitKeys(size_t from, size_t n, Ms timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      // Counted before the events are read: a line that comes in between is
      // then both read and waited for, never only waited for.
      const size_t next = watch_->Lines().size();
      std::vector<KeyEvent> keys = KeyEvents(*watch_, from);
      if (keys.size() >= n) return keys;
      if (!watch_->WaitLine([](const std::string& l) { return l.rfind("key", 0) == 0; },
                            std::chrono::duration_cast<Ms>(deadline - Clock::now()), next))
        return KeyEvents(*watch_, from);
    }
  }

  // Sends a version report with `mode` and expects the mode request back.
  void Sync(std::uint8_t mode, const Bytes& request) {
    sim().SendFrame({0xAF, 0x01, 0x05, mode});
    auto e = NextRequest(5s);
    ASSERT_TRUE(e) << "no request after a version report with mode " << int{mode};
    ASSERT_EQ(Hex(e->bytes), Hex(request));
  }

  // What the session's layout gives these keys: MapVirtualKeyW's scan code
  // with its prefix, by key code.
  std::map<unsigned, unsigned> LayoutScanCodes(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"scan-codes"};
    args.insert(args.end(), keys.begin(), keys.end());
    std::map<unsigned, unsigned> codes;
    for (const auto& line : session().Probe(args).lines) {
      const auto f = Fields(line);
      if (f.size() >= 3 && f[0] == "scan")
        codes[static_cast<unsigned>(std::stoul(f[1]))] = static_cast<unsigned>(std::stoul(f[2], nullptr, 16));
    }
    return codes;
  }

  std::unique_ptr<Child> watch_;
};

TEST_F(KeysTest, VersionReportsSelectTheModeAndSendItBackOnlyWhenItChanges) {
  Sync('C', kModeCdCh);
  // The same mode again: nothing to send; the next change is the next request.
  sim().SendFrame({0xAF, 0x01, 0x05, 'C'});
  Sync('b', kModeCdDisc);
}

TEST_F(KeysTest, MapButtonPressesItsBindingThenBeeps) {
  Sync('C', kModeCdCh);
  const size_t from = watch_->Lines().size();
  sim().SendFrame({0xA1, 0x84, 0x02});

  const auto keys = WaitKeys(from, 6, 10s);
  ASSERT_EQ(keys.size(), 6u) << "key events:" << Describe(keys);
  struct Want {
    bool down;
    unsigned vk;
  };
  // Modifiers go up in the order they went down, not in reverse.
  const Want want[] = {{true, 0x11}, {true, 0x10}, {true, 0x41},
                       {false, 0x41}, {false, 0x11}, {false, 0x10}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(keys[i].down, want[i].down) << "event " << i << ":" << Describe(keys);
    EXPECT_EQ(keys[i].vk, want[i].vk) << "event " << i << ":" << Describe(keys);
    EXPECT_TRUE(keys[i].injected) << "event " << i;
  }
  // The pause between the modifiers and the key is the binding's 300 ms.
  const long pause = static_cast<long>(keys[2].time - keys[1].time);
  EXPECT_GE(pause, 250) << "pause before the key, ms";
  EXPECT_LE(pause, 1500) << "pause before the key, ms";

  auto beep = NextRequest(5s);
  ASSERT_TRUE(beep) << "no beep after the MAP keystroke";
  EXPECT_EQ(Hex(beep->bytes), Hex(kBeep));
  // The beep comes after the keystroke: later than the modifiers by the pause.
  EXPECT_GT(beep->at, watch_->LineTime(keys[1].line)) << "beep before the keystroke";
}

TEST_F(KeysTest, TrackButtonPressesItsKeyWithoutBeepAndOthersDoNothing) {
  Sync('C', kModeCdCh);
  size_t from = watch_->Lines().size();
  sim().SendFrame({0xA1, 0x40, 0x94});  // Track >, bound to Right without modifiers
  auto keys = WaitKeys(from, 2, 10s);
  ASSERT_EQ(keys.size(), 2u) << "key events:" << Describe(keys);
  EXPECT_TRUE(keys[0].down && keys[0].vk == 0x27 && keys[0].injected) << Describe(keys);
  EXPECT_TRUE(!keys[1].down && keys[1].vk == 0x27 && keys[1].injected) << Describe(keys);
  Sync('b', kModeCdDisc);  // the first request after the keystroke is the mode, not a beep

  // DEST is bound but disabled; 84 08 is no button (08 is CALENDAR's code in group 80 only).
  from = watch_->Lines().size();
  sim().SendFrame({0xA1, 0x84, 0x04});
  sim().SendFrame({0xA1, 0x84, 0x08});
  Sync('C', kModeCdCh);
  EXPECT_EQ(Describe(KeyEvents(*watch_, from)), " (none)") << "keys from a disabled or unknown button";
}

// Each event carries the scan code the layout gives its key, without the
// prefix, and the extended flag exactly when that code has the E0 prefix. The
// right Ctrl key has it in every layout, Wine's included.
TEST_F(KeysTest, InjectedKeysCarryTheLayoutsScanCodeAndTheExtendedFlagOfPrefixedOnes) {
  const auto layout = LayoutScanCodes({"0x41", "0x27", "0xA3", "0x11", "0x10"});
  ASSERT_EQ(layout.size(), 5u);
  EXPECT_EQ(layout.at(0x41), 0x1Eu) << "A";
  EXPECT_EQ(layout.at(0xA3), 0xE01Du) << "right Ctrl";
  EXPECT_EQ(layout.at(0x27) & 0xFF, 0x4Du) << "Right";
  Sync('C', kModeCdCh);
  const size_t from = watch_->Lines().size();
  sim().SendFrame({0xA1, 0x40, 0x94});  // Track >: Right
  sim().SendFrame({0xA1, 0x40, 0x95});  // < Track: right Ctrl
  sim().SendFrame({0xA1, 0x84, 0x02});  // MAP: Ctrl+Shift+A
  const auto keys = WaitKeys(from, 10, 15s);
  ASSERT_EQ(keys.size(), 10u) << "key events:" << Describe(keys);
  const unsigned sent[] = {0x27, 0x27, 0xA3, 0xA3, 0x11, 0x10, 0x41, 0x41, 0x11, 0x10};
  for (size_t i = 0; i < keys.size(); ++i) {
    const KeyEvent& k = keys[i];
    const unsigned code = layout.at(sent[i]);
    EXPECT_EQ(sent[i] == 0xA3 ? k.raw_vk : k.vk, sent[i]) << "event " << i << ":" << Describe(keys);
    EXPECT_TRUE(k.injected) << "event " << i;
    EXPECT_EQ(k.scan, code & 0xFF) << "event " << i << " vk " << sent[i];
    EXPECT_EQ((k.flags & kExtended) != 0, (code >> 8) == 0xE0) << "event " << i << " vk " << sent[i];
  }
  EXPECT_TRUE(keys[2].flags & kExtended) << "right Ctrl";
  EXPECT_FALSE(keys[6].flags & kExtended) << "A";
}

// The settings window of the real program takes "Next Track" (0xB0) as it is,
// not as the digit 0 it once became; the button then presses that very key.
TEST_F(KeysTest, CapturedMediaKeyIsStoredShownAndPressedAsItself) {
  const auto probe = [&](const std::vector<std::string>& args) {
    const auto r = session().Probe(args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.Text();
    return r;
  };
  // The first visible edit's text: on the CD tab, "Track >"'s.
  const auto first_edit = [&](const std::string& want) {
    std::string text = "(no edit)";
    for (int i = 0; i < 50 && text != want; ++i) {
      for (const auto& line : session().Probe({"controls", "TForm1"}).lines) {
        const auto f = Fields(line);
        if (f.size() >= 7 && f[0] == "control" && f[1] == "Edit" && f[2] == "1") {
          text = f[6];
          break;
        }
      }
    }
    return text;
  };
  PickTrayItem("Настройка");
  probe({"find-window", "TForm1", "Настройка Zarvex interface", "10"});
  probe({"tabs", "TForm1", "3"});  // "Назначение кнопок CD"
  EXPECT_EQ(first_edit(" Right"), " Right") << "the CD tab is not showing";
  probe({"click-child", "TForm1", "Edit", "0"});
  probe({"keys", "0xB0"});
  EXPECT_EQ(first_edit("Next"), "Next");
  probe({"click", "Сохранить"});
  std::string stored;
  for (int i = 0; i < 50 && stored != "176"; ++i) {
    const RegKey key = session().RegQuery(kKey);
    const auto it = key.values.find("FFKey");
    stored = it == key.values.end() ? "(none)" : it->second.data;
  }
  EXPECT_EQ(stored, "176");
  probe({"click", "Закрыть"});

  const auto layout = LayoutScanCodes({"0xB0"});
  Sync('C', kModeCdCh);
  const size_t from = watch_->Lines().size();
  sim().SendFrame({0xA1, 0x40, 0x94});  // Track >
  const auto keys = WaitKeys(from, 2, 10s);
  ASSERT_EQ(keys.size(), 2u) << "key events:" << Describe(keys);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(keys[i].down, i == 0);
    EXPECT_EQ(keys[i].vk, 0xB0u) << Describe(keys);
    EXPECT_TRUE(keys[i].injected);
    EXPECT_EQ(keys[i].scan, layout.at(0xB0) & 0xFF);
  }
}

// A binding made by touch alone: injected clicks, no key event. "Track >" gets
// "Next" with no modifiers from the picker, CALENDAR Ctrl+Shift+F5; "Закрыть"
// stores the codes and bits a capture would have stored, and the head unit's
// buttons press them.
TEST_F(KeysTest, BindingsMadeByTouchAloneAreStoredAndPressedAsCapturedOnes) {
  const auto probe = [&](const std::vector<std::string>& args) {
    const auto r = session().Probe(args);
    EXPECT_EQ(r.status, 0) << args[0] << " " << (args.size() > 1 ? args[1] : "") << ": " << r.Text();
    return r;
  };
  const auto stored = [&](const std::string& name, const std::string& want) {
    std::string value = "(none)";
    for (int i = 0; i < 50 && value != want; ++i) {
      const RegKey key = session().RegQuery(kKey);
      const auto it = key.values.find(name);
      value = it == key.values.end() ? "(none)" : it->second.data;
    }
    return value;
  };
  const size_t keys_before = watch_->Lines().size();
  PickTrayItem("Настройка");
  probe({"find-window", "TForm1", "Настройка Zarvex interface", "10"});
  probe({"tabs", "TForm1", "3"});  // "Назначение кнопок CD"
  probe({"click", "Выбрать…"});     // the first row's: "Track >"
  // It opens on the page of the key bound now (Right); the media keys lead
  // the first.
  probe({"click", "<"});
  probe({"click", "Next"});
  probe({"click", "OK"});
  probe({"tabs", "TForm1", "0"});  // "Назначение кнопок"
  // The visible buttons of the tab, in order: each row's check box, then its
  // pick button; CALENDAR's is the tenth.
  probe({"click-child", "TForm1", "Button", "9"});
  probe({"click", "Ctrl"});
  probe({"click", "Shift"});
  probe({"click", "F5"});
  probe({"click", "OK"});
  probe({"click", "Закрыть"});
  EXPECT_EQ(stored("FFKey", "176"), "176");
  EXPECT_EQ(stored("FFStat", "0"), "0");
  EXPECT_EQ(stored("calendKey", "116"), "116");
  EXPECT_EQ(stored("calendStat", "3"), "3");
  EXPECT_EQ(Describe(KeyEvents(*watch_, keys_before)), " (none)") << "a key event while binding by touch";

  Sync('C', kModeCdCh);
  size_t from = watch_->Lines().size();
  sim().SendFrame({0xA1, 0x40, 0x94});  // Track >
  auto keys = WaitKeys(from, 2, 10s);
  ASSERT_EQ(keys.size(), 2u) << "key events:" << Describe(keys);
  EXPECT_TRUE(keys[0].down && keys[0].vk == 0xB0 && keys[0].injected) << Describe(keys);
  EXPECT_TRUE(!keys[1].down && keys[1].vk == 0xB0 && keys[1].injected) << Describe(keys);

  from = watch_->Lines().size();
  sim().SendFrame({0xA1, 0x80, 0x08});  // CALENDAR
  keys = WaitKeys(from, 6, 10s);
  ASSERT_EQ(keys.size(), 6u) << "key events:" << Describe(keys);
  EXPECT_EQ(Describe(keys), " down 17 down 16 down 116 up 116 up 17 up 16");
}

}  // namespace
}  // namespace zx::e2e
