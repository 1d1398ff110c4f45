// The client program bridge of the real program, met by client programs under
// the same Wine session: the probe's steerable test client, and the sample
// client as a user runs it. The texts the clients receive and the bytes the
// program writes to the adapter are what the tests look at.
//
// The test client and the driver double stamp with the performance counter of
// the same Wine session, so a text's arrival and a write's moment compare.
#include "tests/e2e/program_test.h"

namespace zx::e2e {
namespace {

using Kind = sim::Event::Kind;

const std::string kKey = "Software\\Velmora\\Zarvex Adapter";

// A line of the test client: "text", then the text, cbData, wParam, dwData, ms.
struct ClientText {
  std::string text;
  unsigned long size = 0;
  std::string wparam;
  std::string tag;
  double ms = 0;
};

class ClientProgramTest : public ProgramTest {
 protected:
  // Starts the program with the adapter attached and waits for it to be open
  // and its main window to be there; `map_bound`: MAP presses A and beeps.
  void StartOpen(bool map_bound = false) {
    if (map_bound) {
      std::string out;
      ASSERT_TRUE(session().RegSet(kKey, {{{"sz", "MAP_Enable", "1"}, {"sz", "mapKey", "65"},
                                           {"sz", "mapStat", "0"}}},
                                   &out))
          << out;
    }
    sim().Attach();
    ASSERT_NE(StartProgram(), nullptr);
    ASSERT_EQ(ExpectOpenAndConfigure(sim(), 60s), "");
    const auto window = session().Probe({"find-window", "TForm1", "Настройка Zarvex interface", "30"});
    ASSERT_EQ(window.status, 0) << window.Text();
    main_window_ = Fields(window.lines.at(0)).at(1);
  }

  // A test client that has announced itself and been answered.
  std::unique_ptr<Child> Client() {
    auto client = session().StartTestClient();
    if (!client) {
      ADD_FAILURE() << "the test client did not start";
      return nullptr;
    }
    client->WriteLine("announce");
    auto answer = client->WaitLine([](const std::string& l) { return l.rfind("answer\t", 0) == 0; }, 20s);
    if (!answer) {
      ADD_FAILURE() << "no answer to the announcement";
      return nullptr;
    }
    const auto f = Fields(client->Lines()[*answer]);
    EXPECT_EQ(f.at(1), main_window_) << "the answer's wParam is not the main window";
    EXPECT_EQ(f.at(2), "0");
    return client;
  }

  // The next text the client receives at or after line `from`.
  std::optional<ClientText> NextText(Child& client, size_t& from, Ms timeout = 10s) {
    auto at = client.WaitLine([](const std::string& l) { return l.rfind("text\t", 0) == 0; }, timeout, from);
    if (!at) return std::nullopt;
    from = *at + 1;
    const auto f = Fields(client.Lines()[*at]);
    return ClientText{f.at(1), std::stoul(f.at(2)), f.at(3), f.at(4), std::stod(f.at(5))};
  }

  // Waits for the client's next text and expects it to be `text`.
  void ExpectNextText(Child& client, size_t& from, const std::string& text) {
    auto got = NextText(client, from);
    ASSERT_TRUE(got) << "waiting for " << text;
    EXPECT_EQ(got->text, text);
  }

  // Sends a text from the client and waits until its send has returned; the
  // probe time of the return.
  double Send(Child& client, const std::string& command) {
    const size_t from = client.Lines().size();
    client.WriteLine(command);
    auto sent = client.WaitLine([](const std::string& l) { return l.rfind("sent\t", 0) == 0; }, 30s, from);
    if (!sent) {
      ADD_FAILURE() << "\"" << command << "\" never returned";
      return 0;
    }
    const auto f = Fields(client.Lines()[*sent]);
    EXPECT_EQ(f.at(1), "ok") << command;
    return std::stod(f.at(2));
  }

  // The next write of `payload`, made after probe time `after_ms` if given.
  std::optional<sim::Event> NextRequest(const Bytes& payload, Ms timeout, double after_ms = 0) {
    return sim().WaitFor(
        [&](const sim::Event& e) {
          return e.kind == Kind::kWrite && e.payload == payload &&
                 static_cast<double>(e.driver_write_us) / 1000.0 > after_ms;
        },
        timeout);
  }

  std::string main_window_;
};

TEST_F(ClientProgramTest, ReportsReachTheClientWithTheirTextsAndLinkNotices) {
  StartOpen(true);
  auto watch = session().WatchInput();
  ASSERT_NE(watch, nullptr);
  auto client = Client();
  ASSERT_NE(client, nullptr);
  size_t from = 0;

  // A button report goes to the client before its keystroke is made.
  const size_t keys_from = watch->Lines().size();
  sim().SendFrame({0xA1, 0x84, 0x02});
  auto button = NextText(*client, from);
  ASSERT_TRUE(button);
  EXPECT_EQ(button->text, "04A18402");
  EXPECT_EQ(button->size, 8u);  // the character count, no terminating zero
  EXPECT_EQ(button->wparam, main_window_);
  EXPECT_EQ(button->tag, "0");
  auto down = watch->WaitLine([](const std::string& l) { return l.rfind("key\tdown", 0) == 0; }, 10s, keys_from);
  ASSERT_TRUE(down);
  EXPECT_LT(button->ms, std::stod(Fields(watch->Lines()[*down]).at(6)));
  watch->CloseStdin();

  // Touch is never forwarded: the next text the client sees is the A9 report's.
  sim().SendFrame({0xA0, 0x10, 0x20});
  sim().SendFrame({0xA9, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
  sim().SendFrame({0xAA, 0xFA, 0x0B});
  sim().SendFrame({0xAF, 0x01, 0x05, 0x43});
  // The body holds the checksum byte after the payload (0x51 for AA FA 0B),
  // and zeros after that.
  for (const auto& [text, size] : std::vector<std::pair<std::string, unsigned long>>{
           {"08A9010203040506", 16}, {"08AAFA0B51000000", 16}, {"04AF0105", 8}}) {
    auto got = NextText(*client, from);
    ASSERT_TRUE(got) << "waiting for " << text;
    EXPECT_EQ(got->text, text);
    EXPECT_EQ(got->size, size);
  }

  // The link notices follow the adapter's state within a sampling period.
  sim().Detach();
  ExpectNextText(*client, from, "03A500");
  sim().Attach();
  ExpectNextText(*client, from, "03A501");
}

TEST_F(ClientProgramTest, ClientCommandsRequestBeepsAndStatusAndReleaseAndTakeTheAdapter) {
  StartOpen();
  auto client = Client();
  ASSERT_NE(client, nullptr);
  size_t from = 0;

  Send(*client, "send 03F001");
  EXPECT_TRUE(NextRequest({0xF0, 0x01}, 5s)) << "no beep 01 written";
  Send(*client, "send 03F00a");
  EXPECT_TRUE(NextRequest({0xF0, 0x0A}, 5s)) << "no beep 0A written";

  // Each status text is written right after it; the status poll (every 2 s)
  // could explain one of the three writes at most.
  for (int i = 0; i < 3; ++i) {
    const double sent_ms = Send(*client, "send 02B1");
    auto status = NextRequest({0xF5, 0x01}, 5s, sent_ms - 100);
    ASSERT_TRUE(status) << "no status request written";
    const double written_ms = static_cast<double>(status->driver_write_us) / 1000.0;
    // Within half the poll's period: a loaded two-core machine can take some
    // hundreds of ms to carry the text in, and the poll is 2 s apart.
    EXPECT_LT(written_ms, sent_ms + 1000) << "status request " << i << " came late: a poll's?";
  }

  // Release: the link lets go of the adapter at the next frame, and the
  // client hears of it; take: opened again.
  Send(*client, "send 03B000");
  sim().SendFrame({0xA3, 0x01});
  EXPECT_TRUE(NextOf(Kind::kClose, 10s)) << "the adapter was not released";
  ExpectNextText(*client, from, "03A500");
  Send(*client, "send 03B001");
  EXPECT_TRUE(NextOf(Kind::kOpen, 10s)) << "the adapter was not taken again";
  ExpectNextText(*client, from, "03A501");
}

// A client that released the adapter and ended without "B0 01" does not keep
// it: once its window is gone the program opens the adapter again.
TEST_F(ClientProgramTest, AdapterReleasedByAClientThatEndsIsTakenBack) {
  StartOpen();
  auto client = Client();
  ASSERT_NE(client, nullptr);
  Send(*client, "send 03B000");
  sim().SendFrame({0xA3, 0x01});
  ASSERT_TRUE(NextOf(Kind::kClose, 10s)) << "the adapter was not released";
  client->CloseStdin();
  ASSERT_TRUE(client->WaitExit(10s)) << "the client did not end";
  EXPECT_TRUE(NextOf(Kind::kOpen, 10s)) << "the adapter was not taken back";
  EXPECT_TRUE(session().WaitSupportLog("released the adapter and has gone", 5s)) << "no line in the support log";
}

TEST_F(ClientProgramTest, BadBeepNumberShowsTheErrorBoxAndTheProgramGoesOn) {
  StartOpen();
  auto client = Client();
  ASSERT_NE(client, nullptr);
  const size_t from = client->Lines().size();
  client->WriteLine("send 03F0G1");
  DismissErrorBox("'$G1' is not a valid integer value.");
  // The client's send returned only once the box was closed.
  ASSERT_TRUE(client->WaitLine([](const std::string& l) { return l.rfind("sent\tok", 0) == 0; }, 10s, from));
  Send(*client, "send 03F002");
  auto beep = sim().WaitFor([](const sim::Event& e) { return e.kind == Kind::kWrite && e.payload.size() >= 1 &&
                                                             e.payload[0] == 0xF0; },
                            5s);
  ASSERT_TRUE(beep);
  EXPECT_EQ(beep->payload, (Bytes{0xF0, 0x02})) << "the bad text requested a beep";
}

TEST_F(ClientProgramTest, LatestClientTakesOverAndOthersAreIgnored) {
  StartOpen();
  auto first = Client();
  ASSERT_NE(first, nullptr);
  const std::string first_window = Fields(first->Lines().at(0)).at(1);
  auto second = Client();
  ASSERT_NE(second, nullptr);
  size_t first_from = first->Lines().size(), second_from = 0;

  // Texts from the earlier client, or with a handle that is not the client's, do nothing.
  Send(*first, "send 03F003");
  Send(*second, "send-as 0x1234 03F004");
  Send(*second, "send-as " + first_window + " 03F005");
  // The client's own beep, sent after them, is the first beep written: one
  // that an ignored text requested would have come before it.
  Send(*second, "send 03F006");
  const auto beep = sim().WaitFor(
      [](const sim::Event& e) { return e.kind == Kind::kWrite && !e.payload.empty() && e.payload[0] == 0xF0; }, 5s);
  ASSERT_TRUE(beep) << "the client's beep was not written";
  EXPECT_EQ(Hex(beep->payload), "F0 06") << "an ignored text requested a beep";

  sim().SendFrame({0xA3, 0x42});
  ExpectNextText(*second, second_from, "03A342");
  // The fence: the program answers the first client's own send only after the
  // frame's hand-over, and a copy sent to the first client meanwhile is
  // handled by its window thread (even inside its send) before "sent" is
  // printed, so it would be among the lines before it.
  Send(*first, "send 03F007");
  const auto lines = first->Lines();
  for (size_t i = first_from; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].rfind("text\t", 0), 0u) << "the earlier client is still sent to: " << lines[i];
  }
}

TEST_F(ClientProgramTest, ClientThatStopsHandlingMessagesDoesNotStopTheLink) {
  StartOpen(true);
  auto client = Client();
  ASSERT_NE(client, nullptr);
  size_t from = 0;
  client->WriteLine("hang 6000");
  ASSERT_TRUE(client->WaitLine([](const std::string& l) { return l.rfind("hung", 0) == 0; }, 10s));

  // The first report waits for the client at most the send's bound, not the
  // client's 6 s; later ones not at all (the unit tests show that on the
  // fake platform; here the bounds leave a loaded two-core machine 2 s). The
  // link writes again once the report's hand-over has returned: its beep
  // after the 300 ms keystroke, or a status poll that took the slot from the
  // beep (the last writer wins). A poll written in the instant before the
  // link read the report is not that write.
  std::uint64_t previous_rx_us = 0;
  for (double bound_ms : {300.0 + 1000 + 2000, 300.0 + 2000}) {
    sim().SendFrame({0xA1, 0x84, 0x02});
    auto write = sim().WaitFor(
        [&](const sim::Event& e) {
          return e.kind == Kind::kWrite && e.driver_last_rx_us > previous_rx_us &&
                 e.driver_write_us > e.driver_last_rx_us + 250'000;
        },
        10s);
    ASSERT_TRUE(write) << "the link stopped";
    previous_rx_us = write->driver_last_rx_us;
    const double took_ms = static_cast<double>(write->driver_write_us - write->driver_last_rx_us) / 1000.0;
    EXPECT_LT(took_ms, bound_ms);
  }

  // Once it handles messages again, it is sent to again.
  ASSERT_TRUE(client->WaitLine([](const std::string& l) { return l.rfind("awake", 0) == 0; }, 20s));
  const auto resumed = [&] {
    sim().SendFrame({0xA3, 0x77});
    for (;;) {
      auto text = NextText(*client, from, 3s);
      if (!text) return false;
      if (text->text == "03A377") return true;  // earlier texts may come late
    }
  };
  EXPECT_TRUE(resumed() || resumed()) << "the client was not sent to after it woke";
}

TEST_F(ClientProgramTest, SampleClientShowsReportsInWordsAndSendsCommands) {
  StartOpen();
  auto client = session().StartSampleClient();
  ASSERT_NE(client, nullptr);
  const auto line = [&](const std::string& start, size_t& from) {
    auto at = client->WaitLine([&](const std::string& l) { return l.rfind(start, 0) == 0; }, 20s, from);
    if (at) from = *at + 1;
    return at.has_value();
  };
  size_t from = 0;
  ASSERT_TRUE(line("connected\t" + main_window_, from)) << "the sample client did not connect";

  sim().SendFrame({0xA1, 0x84, 0x02});
  EXPECT_TRUE(line("04A18402\tbutton MAP", from));
  sim().SendFrame({0xA1, 0x40, 0x99});
  EXPECT_TRUE(line("04A14099\tbutton << Seek", from));
  sim().SendFrame({0xAF, 0x01, 0x05, 0x43});
  EXPECT_TRUE(line("04AF0105\tadapter version 1.5", from));
  sim().SendFrame({0xA8, 0x3C});
  EXPECT_TRUE(line("03A83C\ttype A8", from));

  client->WriteLine("beep 2");
  EXPECT_TRUE(NextRequest({0xF0, 0x02}, 10s));
  client->WriteLine("raw 03F0AB");
  EXPECT_TRUE(NextRequest({0xF0, 0xAB}, 10s));
  client->WriteLine("release");
  // The link lets go at the next frame after the text; frames keep coming
  // until it has.
  const bool released = Within(10s, [&] {
    sim().SendFrame({0xA3, 0x01});
    return NextOf(Kind::kClose, 200ms).has_value();
  });
  EXPECT_TRUE(released) << "the adapter was not released";
  EXPECT_TRUE(line("03A500\tlink closed", from));
  client->WriteLine("take");
  EXPECT_TRUE(line("03A501\tlink open", from));
  client->WriteLine("status");
  EXPECT_TRUE(NextRequest({0xF5, 0x01}, 10s));
  client->CloseStdin();
  EXPECT_TRUE(client->WaitExit(20s)) << "the sample client did not end with its input";
}

}  // namespace
}  // namespace zx::e2e
