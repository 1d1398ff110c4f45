// The drive recording: its text form, the recorder's thread, buffer and
// limits on a fake folder, the link's tap and the tray menu's switch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include "framework/text.h"
#include <sstream>

#include "core/program.h"
#include "framework/headless.h"
#include "link/messages.h"
#include "link/recording.h"
#include "link/usb_thread.h"
#include "platform/fake/fake_platform.h"
#include "record/record_switch.h"
#include "record/recorder.h"
#include "tests/unit/eventually.h"
#include "tests/unit/fake_d2xx.h"

namespace zx {
namespace {

using link::RecordedEvent;
using link::RecordKind;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t first = 0) {
  std::vector<std::uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(first + i);
  return out;
}

// Every kind, the edges of a body's size, and reasons as the link gives them.
const std::vector<std::pair<RecordedEvent, std::string>> kLines = {
    {{0, RecordKind::kOpen, {}, ""}, "0 open"},
    {{12345, RecordKind::kRx, {0xA1, 0x84, 0x02, 0xD9}, ""}, "12345 rx A1 84 02 D9"},
    {{12400, RecordKind::kTx, {0xF0, 0x01}, ""}, "12400 tx F0 01"},
    {{13000, RecordKind::kRx, {}, ""}, "13000 rx"},  // 0F 0F 04: an empty, good body
    {{18446744073709551615ull, RecordKind::kClose, {}, "bad checksum"}, "18446744073709551615 close bad checksum"},
    {{20, RecordKind::kClose, {}, ""}, "20 close"},
};

TEST(RecordingFormat, EventsWriteAsTheirLinesAndReadBack) {
  for (const auto& [event, line] : kLines) {
    EXPECT_EQ(link::FormatRecordedLine(event), line);
    EXPECT_EQ(link::ParseRecordedLine(line), event) << line;
  }
  // The longest body, and either case of hex.
  const RecordedEvent longest{7, RecordKind::kRx, Bytes(251), ""};
  EXPECT_EQ(link::ParseRecordedLine(link::FormatRecordedLine(longest)), longest);
  EXPECT_EQ(link::ParseRecordedLine("5 rx a1 Fe\r")->bytes, (std::vector<std::uint8_t>{0xA1, 0xFE}));
  // A reason stays one line that reads back.
  const std::string reason = " cut\nhere\t ";
  EXPECT_EQ(link::FormatRecordedLine(9, RecordKind::kClose, reinterpret_cast<const std::uint8_t*>(reason.data()),
                                     reason.size()),
            "9 close cut?here?");
}

TEST(RecordingFormat, ReaderSkipsNotesAndCountsDamagedLines) {
  std::string text = std::string(link::kRecordingHeader) + "\n";
  for (const auto& [event, line] : kLines) text += line + "\n# a note\n\n";
  const std::vector<std::string> damaged = {
      "rx A1",                   // no time
      "-5 rx A1",                // a sign
      "99999999999999999999 rx", // past 64 bits
      "12 rq A1",                // no such kind
      "12 rx A1 8",              // half a byte
      "12 rx A1 GG",             // not hex
      "12 rx A184",              // bytes run together
      "12 open now",             // an open carries nothing
      "12 close \x01",           // a control character
      "12 rx" + [] {
        std::string s;
        for (int i = 0; i < 252; ++i) s += " 00";
        return s;
      }(),                        // one byte more than a body holds
      std::string(5000, '1') + " open",  // too long a line
  };
  for (const auto& line : damaged) text += line + "\n";
  text += "77 open";  // the last line without its end
  std::istringstream in(text);
  link::RecordingReader reader(in);
  ASSERT_EQ(reader.error(), "");
  std::vector<RecordedEvent> read;
  while (auto e = reader.Next()) read.push_back(*e);
  ASSERT_EQ(read.size(), kLines.size() + 1);
  for (std::size_t i = 0; i < kLines.size(); ++i) EXPECT_EQ(read[i], kLines[i].first);
  EXPECT_EQ(read.back().us, 77u);
  EXPECT_EQ(reader.damaged(), damaged.size());
  EXPECT_EQ(reader.first_damaged_line(), 1 + 3 * kLines.size() + 1);
}

TEST(RecordingFormat, ReaderWantsTheVersionLine) {
  // As an editor may have saved it: a byte-order mark, Windows line ends.
  std::istringstream edited("\xEF\xBB\xBF# zarvex recording 1\r\n0 open\r\n");
  link::RecordingReader ok(edited);
  EXPECT_EQ(ok.error(), "");
  EXPECT_TRUE(ok.Next());
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "empty file"},
      {"0 open\n", "not a recording"},
      {"# zarvex recording 2\n0 open\n", "recording version 2"},
  };
  for (const auto& [text, error] : cases) {
    std::istringstream in(text);
    link::RecordingReader reader(in);
    EXPECT_THAT(reader.error(), HasSubstr(error)) << text;
    EXPECT_FALSE(reader.Next());
  }
}

TEST(RecordingFormat, FrameOfBodyKeepsTheBodyAsItIs) {
  // A bad checksum stays bad, and the reserved bytes are escaped.
  EXPECT_EQ(link::FrameOfBody({0xA0, 0x04, 0x0F, 0x4D}),
            (std::vector<std::uint8_t>{0x0F, 0x0F, 0xA0, 0x05, 0x04, 0x05, 0x0F, 0x4D, 0x04}));
  EXPECT_EQ(link::FrameOfBody({0xA1, 0x84, 0x02, 0x00}),
            (std::vector<std::uint8_t>{0x0F, 0x0F, 0xA1, 0x84, 0x02, 0x00, 0x04}));
}

// A folder in memory. A file can be made to fail once `space` bytes are used
// across the folder (a full disk), and writes can be held at a gate.
class FakeFolder : public record::RecordingFolder {
 public:
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    std::map<std::string, std::string> files;
    std::uint64_t space = UINT64_MAX;
    bool hold = false;     // writes wait while set
    int held = 0;          // writes waiting at the gate
    std::vector<std::string> removed;
    int closed = 0;        // files destroyed
  };

  explicit FakeFolder(std::shared_ptr<State> state) : s_(std::move(state)) {}

  class File : public record::RecordingFile {
   public:
    File(std::shared_ptr<State> s, std::string name) : s_(std::move(s)), name_(std::move(name)) {}
    ~File() override {
      std::lock_guard<std::mutex> lock(s_->mutex);
      ++s_->closed;
    }
    bool Write(std::string_view text) override {
      std::unique_lock<std::mutex> lock(s_->mutex);
      ++s_->held;
      s_->cv.notify_all();
      s_->cv.wait(lock, [&] { return !s_->hold; });
      --s_->held;
      std::uint64_t used = 0;
      for (const auto& [name, content] : s_->files) used += content.size();
      if (used + text.size() > s_->space) return false;
      s_->files[name_] += text;
      return true;
    }

   private:
    std::shared_ptr<State> s_;
    std::string name_;
  };

  std::vector<Entry> List() override {
    std::lock_guard<std::mutex> lock(s_->mutex);
    std::vector<Entry> out;
    for (const auto& [name, content] : s_->files) out.push_back({name, content.size()});
    return out;
  }
  std::unique_ptr<record::RecordingFile> Create(const std::string& name) override {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (s_->files.count(name)) return nullptr;
    s_->files[name];
    return std::make_unique<File>(s_, name);
  }
  bool Remove(const std::string& name) override {
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->removed.push_back(name);
    return s_->files.erase(name) == 1;
  }
  std::string Where(const std::string& name) override { return "Recordings\\" + name; }

 private:
  std::shared_ptr<State> s_;
};

class RecorderTest : public ::testing::Test {
 protected:
  std::unique_ptr<record::Recorder> Make(record::Limits limits) {
    return std::make_unique<record::Recorder>(
        folder_, limits, [this] { return now_us_.load(); },
        [this](const std::string& line) {
          std::lock_guard<std::mutex> lock(state_->mutex);
          log_.push_back(line);
        },
        [this](record::Recorder::End end) { ends_.push_back(end); });
  }
  std::string File(const std::string& name) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->files[name];
  }
  void Push(RecordKind kind, std::vector<std::uint8_t> bytes) { recorder_->Push(kind, bytes.data(), bytes.size()); }

  std::shared_ptr<FakeFolder::State> state_ = std::make_shared<FakeFolder::State>();
  std::shared_ptr<FakeFolder> folder_ = std::make_shared<FakeFolder>(state_);
  std::atomic<std::uint64_t> now_us_{1000000};
  std::vector<std::string> log_;
  std::vector<record::Recorder::End> ends_;  // written by the writer, read after Stop
  std::unique_ptr<record::Recorder> recorder_;
};

TEST_F(RecorderTest, WritesEveryEventInOrderWithItsTimeSinceTheStart) {
  recorder_ = Make({});
  ASSERT_TRUE(recorder_->Start("a.zxrec"));
  Push(RecordKind::kOpen, {});
  now_us_ += 80250;
  Push(RecordKind::kRx, {0xA1, 0x84, 0x02, 0xD9});
  Push(RecordKind::kTx, {0xF0, 0x01});
  const std::string why = "bad checksum";
  recorder_->Push(RecordKind::kClose, reinterpret_cast<const std::uint8_t*>(why.data()), why.size());
  recorder_->Stop();
  EXPECT_EQ(File("a.zxrec"),
            "# zarvex recording 1\n0 open\n80250 rx A1 84 02 D9\n80250 tx F0 01\n80250 close bad checksum\n");
  EXPECT_FALSE(recorder_->recording());
  // Nothing after the stop.
  Push(RecordKind::kOpen, {});
  EXPECT_THAT(File("a.zxrec"), ::testing::EndsWith("close bad checksum\n"));
  EXPECT_TRUE(ends_.empty());
}

TEST_F(RecorderTest, AFullBufferDropsEventsAndTheFileSaysHowMany) {
  recorder_ = Make({.buffer = 4});
  ASSERT_TRUE(recorder_->Start("a.zxrec"));
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->hold = true;
  }
  // The writer takes the first event and is held writing it; the buffer then
  // takes four and drops the other three.
  Push(RecordKind::kRx, {0x01});
  ASSERT_TRUE(test::Eventually([&] {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->held == 1;
  }));
  for (std::uint8_t b = 2; b <= 8; ++b) Push(RecordKind::kRx, {b});
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->hold = false;
  }
  state_->cv.notify_all();
  ASSERT_TRUE(test::Eventually([&] { return File("a.zxrec").find("dropped") != std::string::npos; }));
  Push(RecordKind::kRx, {0x09});  // room again
  recorder_->Stop();
  EXPECT_EQ(File("a.zxrec"),
            "# zarvex recording 1\n0 rx 01\n0 rx 02\n0 rx 03\n0 rx 04\n0 rx 05\n"
            "# 3 events dropped: the recorder's buffer was full\n0 rx 09\n");
}

TEST_F(RecorderTest, AFileStopsAtItsLimitAndTheOldestOthersGoPastTheTotal) {
  // Three older recordings of 40 bytes; 140 bytes in all may stay.
  for (const char* name : {"2027-01-01 10-00-00.zxrec", "2026-12-31 09-00-00.zxrec", "2027-01-02 08-00-00.zxrec"})
    state_->files[name] = std::string(40, 'x');
  recorder_ = Make({.file = 60, .all = 140});
  ASSERT_TRUE(recorder_->Start("2027-01-03 12-00-00.zxrec"));
  // The header (21 bytes) brings all to 141: the oldest goes at once.
  EXPECT_THAT(state_->removed, ElementsAre("2026-12-31 09-00-00.zxrec"));
  for (int i = 0; i < 5; ++i) Push(RecordKind::kTx, {0xF5, 0x01});  // "0 tx F5 01\n": 11 bytes each
  ASSERT_TRUE(test::Eventually([&] { return !recorder_->recording(); }));
  recorder_->Stop();
  const std::string file = File("2027-01-03 12-00-00.zxrec");
  EXPECT_EQ(file, "# zarvex recording 1\n0 tx F5 01\n0 tx F5 01\n0 tx F5 01\n"
                  "# the recording stopped at its limit of 60 bytes\n");
  EXPECT_THAT(ends_, ElementsAre(record::Recorder::End::kLimit));
  // With its last note the file passed what the other two leave room for:
  // they went, oldest first, and never the current one.
  EXPECT_THAT(state_->removed,
              ElementsAre("2026-12-31 09-00-00.zxrec", "2027-01-01 10-00-00.zxrec", "2027-01-02 08-00-00.zxrec"));
  EXPECT_THAT(log_, ::testing::Contains(HasSubstr("recording ended at its size limit")));
}

TEST_F(RecorderTest, AFullDiskEndsTheRecordingWithALogLine) {
  recorder_ = Make({});
  state_->space = 40;
  ASSERT_TRUE(recorder_->Start("a.zxrec"));
  Push(RecordKind::kRx, {0xA1, 0x84, 0x02, 0xD9});  // fits
  ASSERT_TRUE(test::Eventually([&] { return File("a.zxrec").size() > 21; }));
  Push(RecordKind::kRx, {0xA1, 0x84, 0x02, 0xD9});  // does not
  ASSERT_TRUE(test::Eventually([&] { return !recorder_->recording(); }));
  Push(RecordKind::kOpen, {});  // ignored, and nothing waits on it
  recorder_->Stop();
  EXPECT_THAT(ends_, ElementsAre(record::Recorder::End::kWriteFailed));
  EXPECT_THAT(log_, ::testing::Contains("recording ended: cannot write Recordings\\a.zxrec (is the disk full?)"));
  // A new start after the disk was freed writes a new file.
  state_->space = UINT64_MAX;
  EXPECT_TRUE(recorder_->Start("b.zxrec"));
  recorder_->Stop();
  EXPECT_EQ(File("b.zxrec"), "# zarvex recording 1\n");
}

// A write that never returns holds up no end: Stop() gives up after its
// bound, says so in the log, and the writer left behind outlives the
// recorder and its owner without telling either anything more.
TEST_F(RecorderTest, AStopDoesNotWaitForAWriteThatHangs) {
  auto log = std::make_shared<std::vector<std::string>>();
  auto ends = std::make_shared<int>(0);
  recorder_ = std::make_unique<record::Recorder>(
      folder_, record::Limits{.stop_wait = std::chrono::milliseconds(50)}, [] { return 0; },
      [state = state_, log](const std::string& line) {
        std::lock_guard<std::mutex> lock(state->mutex);
        log->push_back(line);
      },
      [state = state_, ends](record::Recorder::End) {
        std::lock_guard<std::mutex> lock(state->mutex);
        ++*ends;
      });
  ASSERT_TRUE(recorder_->Start("a.zxrec"));
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->hold = true;
    state_->space = 0;  // the write, once it returns, fails: nobody hears of it
  }
  Push(RecordKind::kRx, {0x01});
  ASSERT_TRUE(test::Eventually([&] {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->held == 1;
  }));
  recorder_->Stop();
  EXPECT_FALSE(recorder_->recording());
  std::size_t lines;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    EXPECT_THAT(*log, ::testing::Contains(HasSubstr("did not finish writing Recordings\\a.zxrec within 50 ms")));
    lines = log->size();
  }
  recorder_.reset();
  folder_.reset();
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    EXPECT_EQ(state_->closed, 0);  // still the writer's
    state_->hold = false;
  }
  state_->cv.notify_all();
  // The writer ends alone and closes its file.
  ASSERT_TRUE(test::Eventually([&] {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->closed == 1;
  }));
  std::lock_guard<std::mutex> lock(state_->mutex);
  EXPECT_EQ(log->size(), lines);
  EXPECT_EQ(*ends, 0);
}

// The link's tap tells a recorder everything in the order it happened: the
// open, each frame read (a bad one too), each request written, the close and
// its reason.
TEST(LinkTap, TellsOpensFramesRequestsAndClosesInOrder) {
  test::FakeD2xx fake;
  std::mutex mutex;
  std::vector<std::string> tapped;
  link::USBThread* self = nullptr;
  link::USBThread::Hooks hooks;
  hooks.deliver = [&] { self->PlaceRequest(CmdBeep, 0x01); };
  hooks.tap = [&](RecordKind kind, const std::uint8_t* bytes, std::size_t n) {
    std::lock_guard<std::mutex> lock(mutex);
    tapped.push_back(link::FormatRecordedLine(0, kind, bytes, n).substr(2));
  };
  link::USBThread link(test::FakeD2xx::table(), std::move(hooks));
  self = &link;
  fake.Attach(link::kAdapterDescription);
  link.LinkEnabled = 1;
  link.Start({});
  ASSERT_TRUE(test::Eventually([&] { return fake.open(); }));
  fake.Arrive(test::Hex("0F 0F A1 84 02 D9 04"));
  fake.Arrive(test::Hex("0F 0F A1 84 02 00 04"));
  const std::vector<std::string> want = {"open",  "rx A1 84 02 D9", "tx F0 01", "rx A1 84 02 00",
                                         "close bad checksum", "open"};
  ASSERT_TRUE(test::Eventually([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return tapped.size() >= want.size();
  }));
  link.Terminate();
  ASSERT_TRUE(link.WaitFor(std::chrono::seconds(5)));
  std::vector<std::string> all = tapped;
  all.resize(want.size());
  EXPECT_EQ(all, want);
  EXPECT_EQ(tapped.back(), "close the program is ending");
}

// The tray menu's switch: a recording on demand, the stored choice to record
// at every start, and the captions in the interface's language.
class RecordSwitchTest : public ::testing::Test {
 protected:
  RecordSwitch& Switch() {
    if (!switch_) {
      switch_ = std::make_unique<RecordSwitch>(app_, platform_, texts_, std::make_unique<FakeFolder>(state_));
      switch_->stamp = [] { return std::string("2027-01-02 23-45-10"); };
    }
    return *switch_;
  }
  std::optional<std::wstring> Stored() {
    auto& values = platform_.registry.keys[kSettingsKey].values;
    auto it = values.find(kRecordValueName);
    if (it == values.end()) return std::nullopt;
    return it->second.text;
  }

  fw::HeadlessBackend backend_;
  fw::Application app_{backend_};
  FakePlatform platform_;
  Texts texts_{Language::kRussian};
  std::shared_ptr<FakeFolder::State> state_ = std::make_shared<FakeFolder::State>();
  std::unique_ptr<RecordSwitch> switch_;
};

TEST_F(RecordSwitchTest, OffAtStartUnlessTheStoredChoiceIsOne) {
  const std::vector<std::pair<std::optional<std::wstring>, bool>> cases = {
      {std::nullopt, false}, {L"0", false}, {L"1", true}, {L"yes", false}, {L"", false}};
  for (const auto& [value, records] : cases) {
    platform_.registry.keys.clear();
    if (value) platform_.registry.keys[kSettingsKey].values[kRecordValueName].text = *value;
    switch_.reset();
    state_->files.clear();
    Switch().LoadChoice(kSettingsKey);
    EXPECT_EQ(Switch().recording(), records) << (value ? fw::Narrow(*value) : "none");
    EXPECT_EQ(Switch().N5.checked, records);
    EXPECT_EQ(state_->files.count("2027-01-02 23-45-10.zxrec"), records ? 1u : 0u);
  }
  EXPECT_THAT(platform_.LogLines(), ::testing::Contains(HasSubstr("the value Record is neither")));
}

TEST_F(RecordSwitchTest, TheMenuStartsAndStopsAndLeavingItOnIsStored) {
  Switch().LoadChoice(kSettingsKey);
  EXPECT_EQ(Switch().N4.caption, L"Записать поездку");
  Switch().N4Click();
  EXPECT_TRUE(Switch().recording());
  EXPECT_EQ(Switch().N4.caption, L"Остановить запись");
  texts_.Choose(Language::kEnglish);
  EXPECT_EQ(Switch().N4.caption, L"Stop recording");
  EXPECT_EQ(Switch().N5.caption, L"Record at every start");
  Switch().N4Click();
  EXPECT_FALSE(Switch().recording());
  EXPECT_EQ(Switch().N4.caption, L"Record the drive");
  // A second recording in the same second gets its own file.
  Switch().N5Click();
  EXPECT_EQ(Stored(), L"1");
  EXPECT_TRUE(Switch().recording());
  EXPECT_EQ(Switch().file_name(), "2027-01-02 23-45-10 (2).zxrec");
  Switch().N5Click();
  EXPECT_EQ(Stored(), L"0");
  EXPECT_FALSE(Switch().N5.checked);
  EXPECT_TRUE(Switch().recording());  // until it is stopped or the program ends
  // A refused write changes nothing and shows no box.
  platform_.registry.refuse_write = kRecordValueName;
  Switch().N5Click();
  EXPECT_FALSE(Switch().always());
  EXPECT_THAT(platform_.LogLines(), ::testing::Contains(HasSubstr("could not be written")));
}

TEST_F(RecordSwitchTest, ARecordingThatEndsByItselfTurnsTheSwitchBack) {
  state_->space = 30;
  Switch().LoadChoice(kSettingsKey);
  Switch().N4Click();
  Switch().Tap(RecordKind::kRx, std::vector<std::uint8_t>(20).data(), 20);
  ASSERT_TRUE(test::Eventually([&] {
    backend_.ProcessMessages();
    return Switch().N4.caption == L"Записать поездку";
  }));
  EXPECT_FALSE(Switch().recording());
  EXPECT_TRUE(backend_.errors().empty());

  // A recording that ends while its notice waits in the queue, and a new one
  // started before the notice is handled: the notice leaves the new one on.
  state_->files.clear();
  state_->space = 30;
  Switch().N4Click();
  Switch().Tap(RecordKind::kRx, std::vector<std::uint8_t>(20).data(), 20);
  ASSERT_TRUE(test::Eventually([&] { return !Switch().recording(); }));
  {
    std::lock_guard<std::mutex> lock(state_->mutex);  // the ended writer may still be about
    state_->space = UINT64_MAX;
  }
  Switch().N4Click();
  EXPECT_TRUE(Switch().recording());
  backend_.ProcessMessages();
  EXPECT_TRUE(Switch().recording());
  EXPECT_EQ(Switch().N4.caption, L"Остановить запись");
}

}  // namespace
}  // namespace zx
