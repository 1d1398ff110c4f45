// The virtual adapter end to end over a real loopback socket: the simulator and
// its command language on one side, the driver double's core on the other, as
// the program would see it through FTD2XX.dll. And the prompt's own rules: the
// held touch's schedule and the collapsing of repeated lines.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "link/codec.h"
#include "link/recording.h"
#include "sim/collapse.h"
#include "sim/commands.h"
#include "sim/driver/driver_core.h"
#include "sim/held_touch.h"
#include "sim/protocol.h"
#include "sim/simulator.h"
#include "tests/unit/eventually.h"

namespace zx::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAreArray;
using zx::test::Eventually;


// The driver double as the DLL builds it, with a POSIX socket pump in place of
// the Winsock thread and a clock the test sets.
class Double {
 public:
  explicit Double(std::uint16_t port)
      : core_([this](const Bytes& b) { return SendAll(b); }, [this] { return clock_.load(); },
              [this](void* event) { last_event_ = event, ++signals_; }) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
    core_.OnConnected();
    pump_ = std::thread([this] {
      wire::Reader reader;
      std::uint8_t buf[4096];
      for (ssize_t n; (n = ::recv(fd_, buf, sizeof buf, 0)) > 0;) {
        reader.Feed(buf, static_cast<std::size_t>(n));
        while (auto m = reader.Next()) core_.OnMessage(*m);
      }
      core_.OnDisconnected();
    });
  }
  ~Double() {
    ::shutdown(fd_, SHUT_RDWR);
    if (pump_.joinable()) pump_.join();
    ::close(fd_);
  }

  DriverCore& core() { return core_; }
  void set_clock(std::uint64_t us) { clock_ = us; }
  // How often the receive event was set, and the last event set.
  int signals() const { return signals_; }
  void* last_event() const { return last_event_; }

  std::uint32_t Count() {
    std::uint32_t n = 99;
    core_.ListDevices(&n, nullptr, d2xx::kListNumberOnly);
    return n;
  }
  d2xx::Handle Open() {
    char description[] = "Zarvex adapter";
    d2xx::Handle h = nullptr;
    return core_.OpenEx(description, d2xx::kOpenByDescription, &h) == d2xx::kOk ? h : nullptr;
  }
  // Reads `n` bytes once they have all arrived.
  Bytes ReadExactly(d2xx::Handle h, std::size_t n) {
    std::uint32_t queued = 0;
    Eventually([&] { return core_.GetQueueStatus(h, &queued) == d2xx::kOk && queued >= n; });
    Bytes out(n);
    std::uint32_t got = 0;
    core_.Read(h, out.data(), static_cast<std::uint32_t>(n), &got);
    out.resize(got);
    return out;
  }

 private:
  bool SendAll(const Bytes& b) {
    return ::send(fd_, b.data(), b.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(b.size());
  }

  std::atomic<std::uint64_t> clock_{0};
  std::atomic<int> signals_{0};
  std::atomic<void*> last_event_{nullptr};
  DriverCore core_;
  int fd_ = -1;
  std::thread pump_;
};

class SimLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = std::make_unique<Simulator>(0);
    ASSERT_TRUE(sim_->Start());
    double_ = std::make_unique<Double>(sim_->port());
    ASSERT_TRUE(Eventually([&] { return sim_->connected(); }));
  }
  // Attached and opened, with the simulator knowing it.
  d2xx::Handle AttachAndOpen() {
    sim_->Attach();
    EXPECT_TRUE(Eventually([&] { return double_->Count() == 1; }));
    d2xx::Handle h = double_->Open();
    EXPECT_NE(h, nullptr);
    EXPECT_TRUE(Eventually([&] { return sim_->device_open(); }));
    return h;
  }
  std::vector<std::string> Described() {
    std::vector<std::string> out;
    for (const Event& e : sim_->Events()) out.push_back(Describe(e));
    return out;
  }

  std::unique_ptr<Simulator> sim_;
  std::unique_ptr<Double> double_;
};

TEST_F(SimLoopback, CommandsArriveAsAdapterBytes) {
  struct Case {
    const char* line;
    Bytes wire;
  };
  const Case cases[] = {
      {"button map", {0x0F, 0x0F, 0xA1, 0x84, 0x02, 0xD9, 0x04}},
      {"button RS", {0x0F, 0x0F, 0xA1, 0x40, 0x99, 0x86, 0x04}},
      {"button 80 08", {0x0F, 0x0F, 0xA1, 0x80, 0x08, 0xD7, 0x04}},
      {"touch 4 15", {0x0F, 0x0F, 0xA0, 0x05, 0x04, 0x05, 0x0F, 0x4D, 0x04}},
      {"release", {0x0F, 0x0F, 0xA0, 0x00, 0x00, 0x60, 0x04}},
      {"version 1 5 C", {0x0F, 0x0F, 0xAF, 0x01, 0x05, 0x05, 0x43, 0x08, 0x04}},
      {"frame 00", {0x0F, 0x0F, 0x00, 0x00, 0x04}},
      // The bad checksum is escaped on its own terms: FD sums to 03, off by one is 04.
      {"badsum FD", {0x0F, 0x0F, 0xFD, 0x05, 0x04, 0x04}},
      {"badsum A0 04 0F", {0x0F, 0x0F, 0xA0, 0x05, 0x04, 0x05, 0x0F, 0x4E, 0x04}},
      {"raw 0F 33 0x0f 0F  # comment", {0x0F, 0x33, 0x0F, 0x0F}},
  };
  const d2xx::Handle h = AttachAndOpen();
  Commands commands(*sim_, [](std::chrono::milliseconds) {});
  for (const Case& c : cases) {
    std::string message;
    ASSERT_EQ(commands.Run(c.line, &message), Commands::Outcome::kOk) << c.line << ": " << message;
    EXPECT_THAT(double_->ReadExactly(h, c.wire.size()), ElementsAreArray(c.wire)) << c.line;
  }

  // Malformed lines say why and send nothing: the next byte the program sees is
  // the one sent after them.
  const char* bad[] = {"touch 256 0", "touch 1",     "button zoom", "button 84", "frame 0G",
                       "frame 123",   "version 1 5", "noise x",     "other maybe", "launch",
                       "raw",         "expect"};
  for (const char* line : bad) {
    std::string message;
    EXPECT_EQ(commands.Run(line, &message), Commands::Outcome::kError) << line;
    EXPECT_FALSE(message.empty()) << line;
  }
  std::string message;
  ASSERT_EQ(commands.Run("raw 55", &message), Commands::Outcome::kOk);
  EXPECT_THAT(double_->ReadExactly(h, 1), ElementsAreArray(Bytes{0x55}));
}

TEST_F(SimLoopback, ProgramCallsArriveDecoded) {
  const d2xx::Handle h = AttachAndOpen();
  DriverCore& ft = double_->core();
  ft.SetBaudRate(h, 19200);
  ft.SetDataCharacteristics(h, 8, 0, 0);
  ft.SetFlowControl(h, 0, 0x11, 0x13);
  ft.ResetDevice(h);
  ft.SetTimeouts(h, 100, 100);
  ft.SetChars(h, 0x04, 1, 0, 0);
  ft.SetLatencyTimer(h, 2);
  int event = 0;
  ft.SetEventNotification(h, d2xx::kEventRxChar, &event);

  // The driver stamps the arrival of the adapter's last bytes and each write,
  // and sets the receive event for them.
  double_->set_clock(111);
  sim_->SendFrame({0xA0, 0x10, 0x20});
  ASSERT_EQ(double_->ReadExactly(h, 7).size(), 7u);
  EXPECT_GE(double_->signals(), 1);
  EXPECT_EQ(double_->last_event(), &event);
  double_->set_clock(222);

  const Bytes writes[] = {
      {0x0F, 0x0F, 0xF5, 0x01, 0x0A, 0x04, 0x00},
      {0x0F, 0x0F, 0xF0, 0x01, 0x05, 0x0F, 0x04, 0x00},
      {0x0F, 0x0F, 0xFA, 0x05, 0x04, 0x02, 0x04, 0x00},
      {0x0F, 0x0F, 0xF7, 0x01, 0x08, 0x04, 0x00},
      {0x0F, 0x0F, 0xF0, 0x01, 0x0E, 0x04, 0x00},
  };
  for (Bytes w : writes) {
    std::uint32_t written = 0;
    ASSERT_EQ(ft.Write(h, w.data(), static_cast<std::uint32_t>(w.size()), &written), d2xx::kOk);
    EXPECT_EQ(written, w.size());
  }
  ft.Close(h);
  // The close event itself, not the open flag: the flag drops just before the
  // event is recorded.
  ASSERT_TRUE(Eventually([&] {
    const auto events = sim_->Events();
    return !events.empty() && events.back().kind == Event::Kind::kClose;
  }));

  EXPECT_THAT(Described(), ElementsAreArray(std::vector<std::string>{
                               "connected",
                               "opened \"Zarvex adapter\"",
                               "FT_SetBaudRate 19200",
                               "FT_SetDataCharacteristics 8 0 0",
                               "FT_SetFlowControl 0 0x11 0x13",
                               "FT_ResetDevice",
                               "FT_SetTimeouts 100 100",
                               "FT_SetChars 0x04 1 0x00 0",
                               "FT_SetLatencyTimer 2",
                               "FT_SetEventNotification 1",
                               "CmdStatus F5 01  [0F 0F F5 01 0A 04 00]",
                               "CmdBeep F0 01  [0F 0F F0 01 05 0F 04 00]",
                               "CmdMode FA 04  [0F 0F FA 05 04 02 04 00]",
                               "F7 01  [0F 0F F7 01 08 04 00]",
                               "bad checksum F0 01  [0F 0F F0 01 0E 04 00]",
                               "closed",
                           }));
  const auto status = sim_->WaitFor([](const Event& e) { return e.kind == Event::Kind::kWrite; },
                                    std::chrono::milliseconds(0));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->driver_last_rx_us, 111u);
  EXPECT_EQ(status->driver_write_us, 222u);

  // expect finds writes made before it was asked, each only once, and only whole good frames.
  Commands commands(*sim_, [](std::chrono::milliseconds) {});
  std::string message;
  EXPECT_EQ(commands.Run("expect F0 01 100ms", &message), Commands::Outcome::kOk);
  EXPECT_EQ(commands.Run("expect F0 01 100ms", &message), Commands::Outcome::kTimeout);
  EXPECT_EQ(commands.Run("expect F0 100", &message), Commands::Outcome::kTimeout);
}

// A button command says what it sent and whether the program has a binding
// for it: a bound function button's keystroke ends with a beep, and the
// command waits for it (here the "program" beeps at the command's first wait).
TEST_F(SimLoopback, ButtonCommandsSayWhatWasSentAndWhetherSomethingIsBound) {
  struct Case {
    const char* line;
    bool program_beeps;
    const char* says;
  };
  const Case cases[] = {
      {"button map", true, "sent MAP (A1 84 02); the program pressed its key and beeped"},
      {"button menu", false, "sent MENU (A1 84 01); no beep within 1.5 s: nothing is bound to MENU in the program"},
      {"button ff", false, "sent Track > (A1 40 94); a CD button presses its key without a beep"},
      {"button 12 34", false, "sent A1 12 34: no head-unit button has this code, so nothing is bound to it"},
  };
  const d2xx::Handle h = AttachAndOpen();
  DriverCore& ft = double_->core();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    bool beep = c.program_beeps;
    Commands commands(*sim_, [&](std::chrono::milliseconds) {
      if (!std::exchange(beep, false)) return;
      Bytes w = {0x0F, 0x0F, 0xF0, 0x01, 0x05, 0x0F, 0x04, 0x00};
      std::uint32_t written = 0;
      ASSERT_EQ(ft.Write(h, w.data(), static_cast<std::uint32_t>(w.size()), &written), d2xx::kOk);
      ASSERT_TRUE(Eventually([&] {
        const auto events = sim_->Events();
        return !events.empty() && events.back().kind == Event::Kind::kWrite && events.back().bytes == w;
      }));
    });
    std::string message;
    ASSERT_EQ(commands.Run(c.line, &message), Commands::Outcome::kOk);
    EXPECT_EQ(message.rfind(c.says, 0), 0u) << message;
    double_->ReadExactly(h, 7);
  }
}

// The adapter's own answers: a status request gets the version report, a mode
// request switches the mode and reports it; nothing else is answered, and
// nothing at all while auto-answer is off. Each step starts from the identity
// the previous ones left.
TEST_F(SimLoopback, AutoAnswerPlaysTheAdaptersReplies) {
  struct Step {
    const char* command;  // run first, when not empty
    Bytes write;          // then the program writes this
    Bytes answer;         // and reads this back (empty: nothing)
  };
  const Bytes status = {0x0F, 0x0F, 0xF5, 0x01, 0x0A, 0x04, 0x00};
  const Step steps[] = {
      {"", status, {}},  // off until switched on
      {"answer on", status, {0x0F, 0x0F, 0xAF, 0x01, 0x05, 0x05, 0x43, 0x08, 0x04}},
      {"", {0x0F, 0x0F, 0xFA, 0x03, 0x03, 0x04, 0x00}, {0x0F, 0x0F, 0xAF, 0x01, 0x05, 0x05, 0x63, 0xE8, 0x04}},
      {"", status, {0x0F, 0x0F, 0xAF, 0x01, 0x05, 0x05, 0x63, 0xE8, 0x04}},  // the mode stays
      {"", {0x0F, 0x0F, 0xFA, 0x06, 0x00, 0x04, 0x00}, {}},                  // no such mode
      {"", {0x0F, 0x0F, 0xF5, 0x01, 0x0B, 0x04, 0x00}, {}},                  // bad checksum
      {"", {0x0F, 0x0F, 0xF0, 0x01, 0x05, 0x0F, 0x04, 0x00}, {}},            // a beep
      {"version 2 10 d", status, {0x0F, 0x0F, 0xAF, 0x02, 0x0A, 0x64, 0xE1, 0x04}},
      {"answer off", status, {}},
  };
  const d2xx::Handle h = AttachAndOpen();
  Commands commands(*sim_, [](std::chrono::milliseconds) {});
  DriverCore& ft = double_->core();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command);
    std::string message;
    ASSERT_EQ(commands.Run(step.command, &message), Commands::Outcome::kOk) << message;
    if (std::string_view(step.command).starts_with("version")) {
      ASSERT_EQ(double_->ReadExactly(h, 8).size(), 8u);  // the report the command sends itself
    }
    Bytes w = step.write;
    std::uint32_t written = 0;
    ASSERT_EQ(ft.Write(h, w.data(), static_cast<std::uint32_t>(w.size()), &written), d2xx::kOk);
    // A lone 00 is never answered; once the simulator has seen it, it has
    // dealt with the write before it, so a marker byte sent now comes after
    // any answer and shows that no other one came.
    Bytes fence = {0x00};
    ASSERT_EQ(ft.Write(h, fence.data(), 1, &written), d2xx::kOk);
    ASSERT_TRUE(sim_->WaitFor([](const Event& e) { return e.kind == Event::Kind::kWrite && e.bytes == Bytes{0x00}; },
                              std::chrono::seconds(10)));
    sim_->SendRaw({0x55});
    Bytes want = step.answer;
    want.push_back(0x55);
    EXPECT_THAT(double_->ReadExactly(h, want.size()), ElementsAreArray(want));
  }
  std::string message;
  ASSERT_EQ(commands.Run("answer", &message), Commands::Outcome::kOk);
  EXPECT_EQ(message, "answer off, version 2.10 d");

  // The prompt's view: answers are described, and the poll lines are the
  // status writes and their answers only.
  std::vector<std::string> answers, polls;
  for (const Event& e : sim_->Events()) {
    if (e.kind == Event::Kind::kAnswer) answers.push_back(Describe(e));
    if (IsPeriodic(e)) polls.push_back(Describe(e).substr(0, 16));
  }
  EXPECT_THAT(answers, ElementsAreArray(std::vector<std::string>{
                           "answer to CmdStatus: version 1.5 C  [0F 0F AF 01 05 05 43 08 04]",
                           "answer to CmdMode: version 1.5 c  [0F 0F AF 01 05 05 63 E8 04]",
                           "answer to CmdStatus: version 1.5 c  [0F 0F AF 01 05 05 63 E8 04]",
                           "answer to CmdStatus: version 2.10 d  [0F 0F AF 02 0A 64 E1 04]",
                       }));
  EXPECT_THAT(polls, ElementsAreArray(std::vector<std::string>{
                         "CmdStatus F5 01 ", "CmdStatus F5 01 ", "answer to CmdSta", "CmdStatus F5 01 ",
                         "answer to CmdSta", "CmdStatus F5 01 ", "answer to CmdSta", "CmdStatus F5 01 "}));
  EXPECT_FALSE(commands.quiet());
  ASSERT_EQ(commands.Run("quiet on", &message), Commands::Outcome::kOk);
  EXPECT_TRUE(commands.quiet());
  for (const char* line : {"answer maybe", "quiet", "answer on off"}) {
    EXPECT_EQ(commands.Run(line, &message), Commands::Outcome::kError) << line;
  }
}

// A finger held on the panel: its report goes out at once and again and
// again, and the release report is the last touch report on the line.
TEST_F(SimLoopback, AHeldTouchRepeatsUntilReleased) {
  const d2xx::Handle h = AttachAndOpen();
  Commands commands(*sim_, [](std::chrono::milliseconds) {});
  const Bytes held = link::EncodeFrame(Bytes{0xA0, 0x0A, 0x14});
  const Bytes lifted = link::EncodeFrame(Bytes{0xA0, 0x00, 0x00});
  const std::size_t frame = held.size() - 1;  // the program's trailing 00 is not on this side
  std::string message;
  ASSERT_EQ(commands.Run("touch 10 20", &message), Commands::Outcome::kOk) << message;
  EXPECT_TRUE(sim_->touch_held());
  const Bytes three = double_->ReadExactly(h, 3 * frame);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_THAT(Bytes(three.begin() + i * frame, three.begin() + (i + 1) * frame),
                ElementsAreArray(held.begin(), held.end() - 1)) << "report " << i;
  }

  ASSERT_EQ(commands.Run("release", &message), Commands::Outcome::kOk) << message;
  EXPECT_FALSE(sim_->touch_held());
  // Repeats already on their way, then the release, then the marker: nothing between.
  sim_->SendRaw({0x55});
  Bytes rest;
  while (rest.empty() || rest.back() != 0x55) {
    const Bytes b = double_->ReadExactly(h, 1);
    ASSERT_EQ(b.size(), 1u);
    rest.push_back(b[0]);
  }
  ASSERT_GE(rest.size(), frame + 1);
  EXPECT_THAT(Bytes(rest.end() - 1 - frame, rest.end() - 1), ElementsAreArray(lifted.begin(), lifted.end() - 1));
  for (std::size_t i = 0; i + frame + 1 < rest.size(); i += frame) {
    EXPECT_THAT(Bytes(rest.begin() + i, rest.begin() + i + frame), ElementsAreArray(held.begin(), held.end() - 1));
  }

  // touch 0 0 is the release report, not a finger held at 0 0.
  ASSERT_EQ(commands.Run("touch 5 5", &message), Commands::Outcome::kOk);
  ASSERT_EQ(commands.Run("touch 0 0", &message), Commands::Outcome::kOk);
  EXPECT_FALSE(sim_->touch_held());
}

TEST_F(SimLoopback, DeviceListAndOpenFollowThePluggedDevices) {
  struct Case {
    bool adapter;
    bool other;
    std::uint32_t count;
    const char* description;
    std::uint32_t flags;
    d2xx::Status open;
  };
  const Case cases[] = {
      {false, false, 0, "Zarvex adapter", 2, ft::kDeviceNotFound},
      {false, true, 1, "Zarvex adapter", 2, ft::kDeviceNotFound},
      {true, false, 1, "Zarvex adapter", 2, d2xx::kOk},
      {true, true, 2, "Zarvex adapter", 2, d2xx::kOk},
      {true, false, 1, "Zarvex adapter ", 2, ft::kDeviceNotFound},
      {true, false, 1, "zarvex adapter", 2, ft::kDeviceNotFound},
      {true, false, 1, "Zarvex adapter", 1, ft::kDeviceNotFound},  // by serial number
  };
  for (const Case& c : cases) {
    // From nothing plugged in, so that no state of the previous case can pass
    // for this one's.
    sim_->Detach();
    sim_->AttachOther(false);
    ASSERT_TRUE(Eventually([&] { return double_->Count() == 0; }));
    c.adapter ? sim_->Attach() : sim_->Detach();
    sim_->AttachOther(c.other);
    EXPECT_TRUE(Eventually([&] { return double_->Count() == c.count; })) << c.count;
    std::string description = c.description;
    d2xx::Handle h = nullptr;
    EXPECT_EQ(double_->core().OpenEx(description.data(), c.flags, &h), c.open) << c.description;
    EXPECT_EQ(h != nullptr, c.open == d2xx::kOk);
    if (h != nullptr) {
      EXPECT_EQ(double_->core().Close(h), d2xx::kOk);
    }
  }
}

TEST_F(SimLoopback, UnplugAndLostSimulatorFailTheOpenHandleUntilClosed) {
  DriverCore& ft = double_->core();
  d2xx::Handle h = AttachAndOpen();
  sim_->SendRaw({0x01, 0x02});
  ASSERT_EQ(double_->ReadExactly(h, 1).size(), 1u);

  sim_->Detach();
  std::uint32_t queued = 0;
  ASSERT_TRUE(Eventually([&] { return ft.GetQueueStatus(h, &queued) == ft::kIoError; }));
  sim_->Attach();  // plugged in again: the old handle stays dead
  ASSERT_TRUE(Eventually([&] { return double_->Count() == 1; }));
  EXPECT_EQ(ft.GetQueueStatus(h, &queued), ft::kIoError);
  std::uint8_t b[1] = {0};
  std::uint32_t n = 0;
  EXPECT_NE(ft.Write(h, b, 1, &n), d2xx::kOk);
  EXPECT_EQ(ft.Close(h), d2xx::kOk);
  EXPECT_EQ(ft.Close(h), ft::kInvalidHandle);

  h = double_->Open();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ft.GetQueueStatus(h, &queued), d2xx::kOk);
  EXPECT_EQ(queued, 0u);  // nothing of the old session survives

  sim_.reset();  // the simulator goes away
  ASSERT_TRUE(Eventually([&] { return ft.GetQueueStatus(h, &queued) == ft::kIoError; }));
  EXPECT_EQ(double_->Count(), 0u);
}

TEST_F(SimLoopback, BadHandlesGetAStatusNotACrash) {
  DriverCore& ft = double_->core();
  const d2xx::Handle open = AttachAndOpen();
  std::uint8_t buf[4] = {};
  std::uint32_t n = 0;
  for (d2xx::Handle h : {d2xx::Handle{nullptr}, reinterpret_cast<d2xx::Handle>(0x1234),
                         reinterpret_cast<d2xx::Handle>(reinterpret_cast<std::uintptr_t>(open) + 1)}) {
    EXPECT_NE(ft.SetBaudRate(h, 19200), d2xx::kOk);
    EXPECT_NE(ft.SetDataCharacteristics(h, 8, 0, 0), d2xx::kOk);
    EXPECT_NE(ft.SetFlowControl(h, 0, 0x11, 0x13), d2xx::kOk);
    EXPECT_NE(ft.ResetDevice(h), d2xx::kOk);
    EXPECT_NE(ft.SetTimeouts(h, 100, 100), d2xx::kOk);
    EXPECT_NE(ft.GetQueueStatus(h, &n), d2xx::kOk);
    EXPECT_NE(ft.Read(h, buf, 1, &n), d2xx::kOk);
    EXPECT_NE(ft.Write(h, buf, 1, &n), d2xx::kOk);
    EXPECT_NE(ft.Close(h), d2xx::kOk);
  }
  EXPECT_NE(ft.GetQueueStatus(open, nullptr), d2xx::kOk);
  EXPECT_NE(ft.ListDevices(nullptr, nullptr, d2xx::kListNumberOnly), d2xx::kOk);
  EXPECT_NE(ft.OpenEx(nullptr, d2xx::kOpenByDescription, nullptr), d2xx::kOk);
  // The bad calls reached nothing: the real handle still works.
  EXPECT_EQ(ft.GetQueueStatus(open, &n), d2xx::kOk);
}

TEST_F(SimLoopback, ANewDoubleReplacesTheOldOne) {
  sim_->Attach();
  ASSERT_TRUE(Eventually([&] { return double_->Count() == 1; }));
  Double second(sim_->port());
  ASSERT_TRUE(Eventually([&] { return double_->Count() == 0; }));  // the old one lost it
  EXPECT_TRUE(Eventually([&] { return second.Count() == 1; }));
  EXPECT_THAT(Described(), ElementsAreArray(std::vector<std::string>{
                               "connected", "disconnected", "connected"}));
}

// The head unit's repeats, on a clock the test sets.
TEST(HeldTouchSchedule, RepeatsAboutTwelveTimesASecondUntilLifted) {
  using namespace std::chrono_literals;
  using Report = std::array<std::uint8_t, 3>;
  const HeldTouch::Clock::time_point t0{};
  HeldTouch touch;
  EXPECT_FALSE(touch.Due(t0 + 1h).has_value()) << "nothing before a finger is down";

  // Asked every millisecond for a second: the caller sent the first report at
  // the press, the schedule the twelve after it, at even steps.
  touch.Press(10, 20, t0);
  std::vector<std::chrono::milliseconds> at;
  for (auto t = 0ms; t <= 1000ms; ++t) {
    if (const auto r = touch.Due(t0 + t)) {
      EXPECT_EQ(*r, (Report{0xA0, 10, 20}));
      at.push_back(t);
    }
  }
  ASSERT_EQ(at.size(), 12u);
  for (std::size_t i = 0; i < at.size(); ++i) EXPECT_EQ(at[i], (i + 1) * HeldTouch::kPeriod);

  // A caller that was held up gets one report, not a burst of the missed ones.
  const auto late = t0 + 1000ms + 10 * HeldTouch::kPeriod;
  EXPECT_TRUE(touch.Due(late).has_value());
  EXPECT_FALSE(touch.Due(late).has_value());
  EXPECT_GT(*touch.next(), late);
  EXPECT_LE(*touch.next(), late + HeldTouch::kPeriod);

  // Moving the finger restarts the period from there, with the new place.
  const auto moved = late + 5ms;
  touch.Press(30, 40, moved);
  EXPECT_FALSE(touch.Due(moved + HeldTouch::kPeriod - 1ms).has_value());
  EXPECT_EQ(touch.Due(moved + HeldTouch::kPeriod), (Report{0xA0, 30, 40}));

  touch.Lift();
  EXPECT_FALSE(touch.held());
  EXPECT_FALSE(touch.next().has_value());
  EXPECT_FALSE(touch.Due(moved + 1h).has_value());
}

// What the prompt shows for a run of lines, on a terminal and on a pipe.
TEST(LineCollapse, ARunOfTheSameLineShowsOnceWithItsCount) {
  using Mode = LineCollapser::Mode;
  const std::string refused = "open refused \"Zarvex adapter\"";
  // "|" in a step is a break (the user's input, a message, the end).
  const std::vector<std::string> steps = {refused, refused, refused, "opened", "opened", "|",
                                          "opened", "closed", refused, "|", "|"};
  struct Case {
    Mode mode;
    std::vector<std::string> shown;  // "^" before a line that rewrites the one shown last
  };
  const Case cases[] = {
      {Mode::kRewrite,
       {refused, "^" + refused + " (x2)", "^" + refused + " (x3)", "opened", "^opened (x2)", "opened", "closed",
        refused}},
      {Mode::kSummary,
       {refused, refused + " (x3)", "opened", "opened (x2)", "opened", "closed", refused}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode == Mode::kRewrite ? "terminal" : "pipe");
    LineCollapser lines(c.mode);
    std::vector<std::string> shown;
    for (const std::string& step : steps) {
      for (const auto& out : step == "|" ? lines.Break() : lines.Add(step)) {
        shown.push_back((out.rewrite ? "^" : "") + out.text);
      }
    }
    EXPECT_THAT(shown, ElementsAreArray(c.shown));
  }
}

TEST(SimPeriodicLines, ArePollsTheirAnswersAndRefusedOpens) {
  auto event = [](Event::Kind kind, std::string text, Bytes payload = {}) {
    Event e{};
    e.kind = kind;
    e.text = std::move(text);
    e.payload = std::move(payload);
    e.checksum_ok = true;
    return e;
  };
  EXPECT_TRUE(IsPeriodic(event(Event::Kind::kOpenFailed, "Zarvex adapter")));
  EXPECT_TRUE(IsPeriodic(event(Event::Kind::kWrite, "frame", {0xF5, 0x01})));
  EXPECT_TRUE(IsPeriodic(event(Event::Kind::kAnswer, "CmdStatus", {0xAF, 1, 5, 'C'})));
  EXPECT_FALSE(IsPeriodic(event(Event::Kind::kAnswer, "CmdMode", {0xAF, 1, 5, 'c'})));
  EXPECT_FALSE(IsPeriodic(event(Event::Kind::kWrite, "frame", {0xF0, 0x01})));
  EXPECT_FALSE(IsPeriodic(event(Event::Kind::kOpen, "Zarvex adapter")));
  EXPECT_FALSE(IsPeriodic(event(Event::Kind::kClose, "")));
}

TEST(SimNoise, NeverOpensOrSpoilsAFrame) {
  const Bytes frame = {0x0F, 0x0F, 0xA1, 0x84, 0x02, 0xD9, 0x04};
  std::mt19937 rng(7);
  for (std::size_t n = 1; n < 400; ++n) {
    Bytes line = Noise(n, rng);
    ASSERT_EQ(line.size(), n);
    line.insert(line.end(), frame.begin(), frame.end());
    std::uint8_t body[link::kRxBufSize];
    link::FrameDecoder decoder(body);
    decoder.Reset();
    auto r = link::FrameDecoder::Result::kMore;
    std::size_t i = 0;
    while (r == link::FrameDecoder::Result::kMore && i < line.size()) r = decoder.Feed(line[i++]);
    ASSERT_EQ(i, line.size()) << "noise of " << n << " ended a frame early";
    ASSERT_EQ(r, link::FrameDecoder::Result::kGood) << n;
    EXPECT_THAT(Bytes(body, body + decoder.length()),
                ElementsAreArray(Bytes{0xA1, 0x84, 0x02, 0xD9}));
  }
}

TEST(SimWire, ReassemblesMessagesCutAnywhereAndRefusesOversizedOnes) {
  Bytes stream = wire::PackWrite(0x0102030405060708u, 9, Bytes{0xAA, 0xBB});
  const Bytes state = wire::PackState(true, false);
  stream.insert(stream.end(), state.begin(), state.end());
  wire::Reader reader;
  std::vector<wire::Message> got;
  for (std::uint8_t b : stream) {
    reader.Feed(&b, 1);
    while (auto m = reader.Next()) got.push_back(*m);
  }
  ASSERT_EQ(got.size(), 2u);
  const auto w = wire::ParseWrite(got[0].body);
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->last_rx_us, 0x0102030405060708u);
  EXPECT_EQ(w->write_us, 9u);
  EXPECT_THAT(w->bytes, ElementsAreArray(Bytes{0xAA, 0xBB}));
  EXPECT_EQ(got[1].type, wire::Type::kState);
  EXPECT_THAT(got[1].body, ElementsAreArray(Bytes{1, 0}));
  EXPECT_FALSE(wire::ParseWrite(Bytes(15)).has_value());

  const Bytes huge = {0x01, 0x00, 0x10, 0x00, 0x82};  // 1 MiB + 1 announced
  reader.Feed(huge.data(), huge.size());
  EXPECT_FALSE(reader.Next().has_value());
  EXPECT_TRUE(reader.broken());
}

// A recording played back: each recorded body as the adapter sent it, in
// order, a bad checksum too; after the recorded close the replay waits for
// the program to reopen before it goes on. What the program sends meanwhile
// is recorded in the same form.
TEST_F(SimLoopback, ReplaySendsTheRecordedFramesAndRecordWritesWhatTheProgramSends) {
  const std::string dir = ::testing::TempDir();
  const std::string drive = dir + "/a drive.zxrec";
  const std::string heard = dir + "/heard.zxrec";
  {
    std::ofstream out(drive);
    out << "# zarvex recording 1\n0 open\n1000 rx A1 84 02 D9\n1500 tx F0 01\n"
           "2000 rx A0 04 0F 4D\nthis line is damaged\n3000 rx A1 84 02 00\n3100 close bad checksum\n"
           "900000 open\n1000000 rx AF 01 05 43 08\n";
  }
  d2xx::Handle h = AttachAndOpen();
  std::mutex said_mutex;
  std::vector<std::string> said;
  Commands commands(*sim_, [](std::chrono::milliseconds) {});
  commands.SetSay([&](const std::string& text) {
    std::lock_guard<std::mutex> lock(said_mutex);
    said.push_back(text);
  });
  sim_->SetListener([&](const Event& e) { commands.Observe(e); });
  std::string message;
  ASSERT_EQ(commands.Run("record " + heard, &message), Commands::Outcome::kOk) << message;
  ASSERT_EQ(commands.Run("replay " + drive + " 0  # as fast as it goes", &message), Commands::Outcome::kOk)
      << message;
  EXPECT_EQ(message, "replay: 4 frames over 1.0 s, as fast as possible; 1 damaged lines skipped (the first: line 6)");
  EXPECT_THAT(double_->ReadExactly(h, 7 + 9 + 7),
              ElementsAreArray(Bytes{0x0F, 0x0F, 0xA1, 0x84, 0x02, 0xD9, 0x04,                    //
                                     0x0F, 0x0F, 0xA0, 0x05, 0x04, 0x05, 0x0F, 0x4D, 0x04,        //
                                     0x0F, 0x0F, 0xA1, 0x84, 0x02, 0x00, 0x04}));
  const Bytes status = {0x0F, 0x0F, 0xF5, 0x01, 0x0A, 0x04, 0x00};
  std::uint32_t written = 0;
  double_->core().Write(h, status.data(), static_cast<std::uint32_t>(status.size()), &written);
  ASSERT_TRUE(Eventually([&] { return sim_->Events().back().kind == Event::Kind::kWrite; }));
  double_->core().Close(h);
  h = double_->Open();
  ASSERT_NE(h, nullptr);
  EXPECT_THAT(double_->ReadExactly(h, 9), ElementsAreArray(Bytes{0x0F, 0x0F, 0xAF, 0x01, 0x05, 0x05, 0x43, 0x08, 0x04}));
  ASSERT_EQ(commands.Run("replay wait", &message), Commands::Outcome::kOk);
  {
    std::lock_guard<std::mutex> lock(said_mutex);
    EXPECT_EQ(said.back(), "replay done: 4 of 4 frames sent");
  }
  ASSERT_EQ(commands.Run("record stop", &message), Commands::Outcome::kOk);
  std::ifstream in(heard);
  link::RecordingReader reader(in);
  std::vector<std::string> kinds;
  while (auto e = reader.Next()) kinds.push_back(link::FormatRecordedLine(*e).substr(link::FormatRecordedLine(*e).find(' ') + 1));
  EXPECT_THAT(kinds, ::testing::ElementsAre("tx F5 01", "close closed by the program", "open"));
  sim_->SetListener(nullptr);

  for (const char* bad : {"replay", "replay /no/such/file", "replay " __FILE__, "record", "replay x 2000"}) {
    EXPECT_EQ(commands.Run(bad, &message), Commands::Outcome::kError) << bad;
    EXPECT_FALSE(message.empty()) << bad;
  }
}

// A replay at speed 1 keeps the recording's spacing, and stops at once when told.
TEST_F(SimLoopback, AReplayKeepsItsSpacingAndStopsWhenTold) {
  const std::string drive = ::testing::TempDir() + "/slow.zxrec";
  {
    std::ofstream out(drive);
    out << "# zarvex recording 1\n0 rx 00\n60000000 rx 00\n";
  }
  const d2xx::Handle h = AttachAndOpen();
  Commands commands(*sim_, [](std::chrono::milliseconds) {});
  std::string message;
  ASSERT_EQ(commands.Run("replay " + drive, &message), Commands::Outcome::kOk) << message;
  EXPECT_THAT(double_->ReadExactly(h, 4), ElementsAreArray(Bytes{0x0F, 0x0F, 0x00, 0x04}));
  // The second frame is a minute away.
  ASSERT_EQ(commands.Run("replay stop", &message), Commands::Outcome::kOk);
  std::uint32_t queued = 99;
  double_->core().GetQueueStatus(h, &queued);
  EXPECT_EQ(queued, 0u);
}

}  // namespace
}  // namespace zx::sim
