// A drive recorded by the real program and played back into a fresh one: the
// recording is started and stopped in the tray menu by clicks, holds every
// frame the simulator sent in order (a bad checksum among them), the
// requests the program wrote and the link's close and reopen; replayed as
// fast as possible into a new copy of the program it gives the same injected
// keys and mouse buttons in the same order; and tshark with the dissector
// names the drive's buttons and touches.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "link/recording.h"
#include "sim/replay.h"
#include "tests/e2e/program_test.h"

namespace zx::e2e {
namespace {

using Kind = sim::Event::Kind;
using link::RecordKind;

// Injected key and mouse-button events, in order ("key down 65",
// "mouse ldown 333 178"); moves left out.
std::vector<std::string> Injected(const Child& watch, size_t from = 0, size_t to = SIZE_MAX) {
  std::vector<std::string> out;
  const auto lines = watch.Lines();
  for (size_t i = from; i < lines.size() && i < to; ++i) {
    const auto f = Fields(lines[i]);
    if (f.size() >= 5 && f[0] == "key" && f[4] == "1") out.push_back("key " + f[1] + " " + f[2]);
    if (f.size() >= 5 && f[0] == "mouse" && f[1] != "move" && f[1] != "other" && f[4] == "1")
      out.push_back("mouse " + f[1] + " " + f[2] + " " + f[3]);
  }
  return out;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "\n  " + l;
  return s;
}

// The program's recordings in the session's prefix.
std::vector<std::filesystem::path> Recordings(const std::filesystem::path& prefix) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (auto user = std::filesystem::directory_iterator(prefix / "drive_c" / "users", ec);
       !ec && user != std::filesystem::end(user); user.increment(ec)) {
    const auto folder = user->path() / "AppData" / "Local" / "Zarvex Interface" / "Recordings";
    std::error_code ec2;
    for (auto it = std::filesystem::directory_iterator(folder, ec2); !ec2 && it != std::filesystem::end(it);
         it.increment(ec2))
      if (it->path().extension() == ".zxrec") out.push_back(it->path());
  }
  return out;
}

class RecordingTest : public ProgramTest {
 protected:
  // Once the answer to a version report is written, everything sent before
  // it has been handled in full. The drive's version reports.
  void Sync() {
    cd_ch_ = !cd_ch_;
    sim().SendFrame({0xAF, 0x01, 0x05, static_cast<std::uint8_t>(cd_ch_ ? 'C' : 'b')});
    ASSERT_TRUE(NextMode(cd_ch_, 10s)) << "no answer to a version report";
  }
  std::optional<sim::Event> NextMode(bool cd_ch, Ms timeout) {
    const Bytes mode = cd_ch ? Bytes{0x0F, 0x0F, 0xFA, 0x01, 0x05, 0x05, 0x04, 0x00}
                             : Bytes{0x0F, 0x0F, 0xFA, 0x02, 0x05, 0x04, 0x04, 0x00};
    return NextWrite(mode, timeout);
  }

  bool cd_ch_ = false;
};

TEST_F(RecordingTest, ADriveRecordedByClicksReplaysIntoAFreshProgramAsItWas) {
  const std::vector<std::array<std::string, 3>> settings = {
      {"sz", "MAP_Enable", "1"}, {"sz", "mapKey", "65"}, {"sz", "mapStat", "0"},
      {"sz", "FF_Enable", "1"},  {"sz", "FFKey", "39"},  {"sz", "FFStat", "0"},
      // A hold gives no right click: its time is not the replay's.
      {"sz", "RB_Enable", "0"}};
  auto watch = StartWatchingInput(settings);
  ASSERT_NE(watch, nullptr);
  PickTrayItem("Записать поездку");
  ASSERT_TRUE(session().WaitSupportLog("recording started", 10s)) << "the recording did not start";
  // The menu's own click is not the drive's.
  const size_t drive_from = watch->Lines().size();

  // The drive: touches, a move, a hold, the buttons, a bad checksum and the
  // reopen after it, the adapter's version reports between them.
  sim().HoldTouch(100, 100);
  ASSERT_NO_FATAL_FAILURE(Sync());
  sim().HoldTouch(120, 110);
  ASSERT_NO_FATAL_FAILURE(Sync());
  sim().ReleaseTouch();
  ASSERT_NO_FATAL_FAILURE(Sync());
  sim().HoldTouch(50, 60);
  ASSERT_TRUE(watch->WaitLine([](const std::string& l) { return l.rfind("mouse\tldown", 0) == 0; }, 10s));
  // Held about a second: the head unit repeats the report meanwhile.
  const auto held_since = Clock::now();
  ASSERT_NO_FATAL_FAILURE(Sync());
  while (Clock::now() - held_since < 1s) ASSERT_NO_FATAL_FAILURE(Sync());
  sim().ReleaseTouch();
  ASSERT_NO_FATAL_FAILURE(Sync());
  // A close cuts off a keystroke still in its pause, and a replay as fast as
  // the line goes brings the close within any pause: the buttons come after
  // the reopen, so that the drive and its replay type the same.
  sim().SendBadChecksum({0xA1, 0x84, 0x02});
  ASSERT_TRUE(NextOf(Kind::kClose, 10s)) << "the bad checksum did not close the adapter";
  ASSERT_EQ(ExpectOpenAndConfigure(sim(), 10s), "") << "after the bad checksum";
  sim().SendFrame({0xA1, 0x84, 0x02});  // MAP
  sim().SendFrame({0xA1, 0x40, 0x94});  // Track >
  ASSERT_NO_FATAL_FAILURE(Sync());
  // MAP and Track >, each down and up, the key up of Track > (39) last.
  const auto keys_done = Clock::now() + 10s;
  auto typed = [&] {
    const auto all = Injected(*watch, drive_from);
    return std::find(all.begin(), all.end(), "key up 39") != all.end();
  };
  while (!typed() && Clock::now() < keys_done)
    watch->WaitLine([](const std::string&) { return true; }, 1s, watch->Lines().size());
  ASSERT_TRUE(typed()) << "the buttons after the reopen were not typed";
  const size_t drive_to = watch->Lines().size();
  PickTrayItem("Остановить запись");
  ASSERT_TRUE(session().WaitSupportLog("recording stopped", 10s)) << "the recording did not stop";
  const std::vector<std::string> drive = Injected(*watch, drive_from, drive_to);
  watch.reset();

  const auto files = Recordings(session().prefix());
  ASSERT_EQ(files.size(), 1u);
  std::ifstream in(files[0]);
  link::RecordingReader reader(in);
  ASSERT_EQ(reader.error(), "");
  std::vector<link::RecordedEvent> events;
  while (auto e = reader.Next()) events.push_back(*e);
  EXPECT_EQ(reader.damaged(), 0u);
  // Every frame in order, a held touch's repeats left out.
  std::vector<std::string> frames, requests, link_events;
  std::string last_touch;
  for (const auto& e : events) {
    const std::string line = link::FormatRecordedLine(e);
    const std::string what = line.substr(line.find(' ') + 1);
    const bool touch = e.kind == RecordKind::kRx && !e.bytes.empty() && e.bytes[0] == 0xA0;
    if (touch && what == last_touch) continue;
    if (touch) last_touch = what;
    if (e.kind == RecordKind::kRx) frames.push_back(what);
    if (e.kind == RecordKind::kTx) requests.push_back(what);
    if (e.kind == RecordKind::kOpen || e.kind == RecordKind::kClose) link_events.push_back(what);
  }
  const std::string version_c = "rx AF 01 05 43 08", version_b = "rx AF 01 05 62 E9";
  std::vector<std::string> want = {"rx A0 64 64 98", version_c, "rx A0 78 6E 7A", version_b, "rx A0 00 00 60",
                                   version_c, "rx A0 32 3C F2"};
  // Between these, the hold's version reports.
  ASSERT_GE(frames.size(), 12u) << Joined(frames);
  EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + 7), want) << Joined(frames);
  const std::vector<std::string> tail = {"rx A0 00 00 60", frames[frames.size() - 5], "rx A1 84 02 DA",
                                         "rx A1 84 02 D9", "rx A1 40 94 8B", frames.back()};
  EXPECT_EQ(std::vector<std::string>(frames.end() - 6, frames.end()), tail) << Joined(frames);
  // The requests: the touch press's beep, the button's, every mode answer.
  EXPECT_NE(std::find(requests.begin(), requests.end(), "tx F0 01"), requests.end()) << Joined(requests);
  EXPECT_NE(std::find(requests.begin(), requests.end(), "tx FA 01"), requests.end()) << Joined(requests);
  EXPECT_NE(std::find(requests.begin(), requests.end(), "tx FA 02"), requests.end()) << Joined(requests);
  EXPECT_EQ(link_events, (std::vector<std::string>{"close bad checksum", "open"}));
  ASSERT_FALSE(events.empty());
  for (std::size_t i = 1; i < events.size(); ++i) EXPECT_LE(events[i - 1].us, events[i].us) << "event " << i;

  // Into a fresh program, as fast as the line takes it.
  ASSERT_FALSE(drive.empty());
  PickTrayItem("Выход");
  ASSERT_TRUE(LastProgram()->WaitExit(10s));
  sim().ClearEvents();
  auto again = StartWatchingInput(settings);
  ASSERT_NE(again, nullptr);
  const size_t replay_from = again->Lines().size();
  sim::Replay replay(sim(), nullptr);
  sim().SetListener([&](const sim::Event& e) { replay.Observe(e); });
  std::string message;
  ASSERT_TRUE(replay.Start(files[0].string(), 0, &message)) << message;
  EXPECT_TRUE(replay.WaitDone(60s));
  // The last frame is a version report: its answer comes after everything else.
  EXPECT_TRUE(NextMode(cd_ch_, 20s)) << "the replay's last version report was not answered";
  const auto deadline = Clock::now() + 20s;
  while (Injected(*again, replay_from).size() < drive.size() && Clock::now() < deadline)
    again->WaitLine([](const std::string&) { return true; }, 1s, again->Lines().size());
  sim().SetListener(nullptr);
  const auto replayed = Injected(*again, replay_from);
  EXPECT_EQ(replayed, drive) << "drive:" << Joined(drive) << "\nreplay:" << Joined(replayed);

  // Wireshark's view of the same drive.
  const std::filesystem::path pcap = session().work_dir() / "drive.pcapng";
  const std::string convert = std::string("'") + ZX_PCAPNG + "' '" + files[0].string() + "' '" + pcap.string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(convert.c_str()), 0) << convert;
  // The converter of the release, under Wine, gives the same file, beside the recording.
  const auto exe = session().build().exe.parent_path() / "zxrec-pcapng.exe";
  std::string windows_path = "C:\\" + std::filesystem::relative(files[0], session().prefix() / "drive_c").string();
  std::replace(windows_path.begin(), windows_path.end(), '/', '\\');
  const auto converted = session().RunToEnd(exe, {windows_path}, 60s);
  ASSERT_EQ(converted.status, 0) << converted.Text();
  auto bytes = [](const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  std::filesystem::path beside = files[0];
  beside.replace_extension(".pcapng");
  EXPECT_EQ(bytes(beside), bytes(pcap)) << "zxrec-pcapng.exe and the native converter differ";

  const std::string show = "tshark -r '" + pcap.string() + "' -X lua_script:" + ZX_SOURCE_DIR +
                           "/tools/wireshark/zarvex.lua -T fields -e _ws.col.Info 2>/dev/null";
  std::string shown;
  if (FILE* p = popen(show.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) shown += buf;
    pclose(p);
  }
  for (const char* want_line : {"rx touch 100,100", "rx touch 120,110", "rx touch release", "rx touch 50,60",
                                "rx button MAP", "rx button Track >", "rx button MAP [bad checksum]",
                                "rx version 1.5, mode CD CH", "tx mode CD DISC", "adapter closed: bad checksum"})
    EXPECT_NE(shown.find(std::string(want_line) + "\n"), std::string::npos) << want_line << " not in:\n" << shown;
}

// The sample client's recording: what it hears, in the same form, a report
// as a body with the checksum it adds, the link notices as the link's events.
TEST_F(RecordingTest, TheSampleClientRecordsWhatItHears) {
  auto watch = StartWatchingInput({});
  ASSERT_NE(watch, nullptr);
  auto client = session().StartSampleClient({"--record", "C:\\heard.zxrec"});
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(client->WaitLine([](const std::string& l) { return l.rfind("connected", 0) == 0; }, 20s));
  sim().SendFrame({0xA1, 0x84, 0x02});
  sim().SendFrame({0xAF, 0x01, 0x05, 0x43});
  sim().SendFrame({0xA8, 0x3C});
  ASSERT_TRUE(client->WaitLine([](const std::string& l) { return l.rfind("03A83C", 0) == 0; }, 20s));
  client->WriteLine("release");
  bool released = false;
  for (int i = 0; i < 50 && !released; ++i) {
    sim().SendFrame({0xA3, 0x01});
    released = NextOf(Kind::kClose, 200ms).has_value();
  }
  ASSERT_TRUE(released) << "the adapter was not released";
  ASSERT_TRUE(client->WaitLine([](const std::string& l) { return l.rfind("03A500", 0) == 0; }, 20s));
  client->WriteLine("take");
  ASSERT_TRUE(client->WaitLine([](const std::string& l) { return l.rfind("03A501", 0) == 0; }, 20s));
  client->CloseStdin();
  ASSERT_TRUE(client->WaitExit(20s));

  std::ifstream in(session().prefix() / "drive_c" / "heard.zxrec");
  link::RecordingReader reader(in);
  ASSERT_EQ(reader.error(), "");
  std::vector<std::string> heard;
  std::uint64_t last_us = 0;
  while (auto e = reader.Next()) {
    EXPECT_GE(e->us, last_us);
    last_us = e->us;
    const std::string line = link::FormatRecordedLine(*e);
    const std::string what = line.substr(line.find(' ') + 1);
    // The status poll's version reports come every 2 s; the A3 frames until the release.
    if (what != "rx AF 01 05 4B" || heard.empty() || heard.back() != what) heard.push_back(what);
  }
  EXPECT_EQ(reader.damaged(), 0u);
  std::vector<std::string> kept;
  for (const auto& h : heard)
    if (h.rfind("rx A3", 0) != 0) kept.push_back(h);
  EXPECT_EQ(kept, (std::vector<std::string>{"rx A1 84 02 D9", "rx AF 01 05 4B", "rx A8 3C 1C",
                                            "close the program's notice: adapter closed", "open"}))
      << Joined(heard);
}

}  // namespace
}  // namespace zx::e2e
