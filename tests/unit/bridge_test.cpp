// The client bridge: the texts sent to the client, the commands read from its
// texts, the link notices, and TForm1's handshake, forwarding and handling of
// a client that hangs, on the headless framework with the fake platform. The
// link thread is stopped after start-up so that a test can set DeviceOpen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "bridge/client_text.h"
#include "framework/headless.h"
#include "platform/fake/fake_platform.h"
#include "shell/main_form.h"
#include "tests/unit/component_fakes.h"
#include "tests/unit/keystrokes.h"
#include "tests/unit/stopped_link.h"

namespace zx {
namespace {

using bridge::ClientCommand;
using Kind = ClientCommand::Kind;
using Bytes = std::vector<std::uint8_t>;

// --- texts and commands ---

struct ForwardCase {
  Bytes body;
  std::string text;  // empty: not forwarded
};

TEST(ForwardTextTest, BuildsEachTypesTextAtFullLength) {
  const ForwardCase cases[] = {
      {{0xA1, 0x84, 0x02}, "04A18402"},
      {{0xA1, 0x40, 0x99, 0x77}, "04A14099"},
      {{0xA1}, "04A10000"},  // short frame: positions beyond it read as 0
      {{0xA3, 0x7F, 0x01}, "03A37F"},
      {{0xA4, 0x00}, "03A400"},
      {{0xA8, 0xFF}, "03A8FF"},
      {{0xA9, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}, "08A9010203040506"},
      {{0xAA, 0xAB, 0xCD}, "08AAABCD00000000"},
      {{0xAF, 0x01, 0x05, 0x43}, "04AF0105"},  // the mode character stays ours
      {{0xA0, 0x10, 0x20}, ""},                // touch is never forwarded
      {{0xA5, 0x01}, ""},
      {{0xA2, 0x01}, ""},
      {{0x00}, ""},
      {{}, ""},
  };
  for (const ForwardCase& c : cases) {
    EXPECT_EQ(bridge::ForwardText(c.body), c.text) << bridge::HexText(c.body);
  }
}

struct CommandCase {
  std::string text;
  ClientCommand command;
};

TEST(ParseCommandTest, ActsOnCharactersThreeToSixExactly) {
  const CommandCase cases[] = {
      {"03F00A", {Kind::kBeep, "$0A"}},
      {"03F00a", {Kind::kBeep, "$0a"}},
      {"03F01", {Kind::kBeep, "$1"}},
      {"03F0", {Kind::kBeep, "$"}},
      {"03F0G1", {Kind::kBeep, "$G1"}},
      {"zzF001FFFF", {Kind::kBeep, "$01"}},  // neither the length nor the tail is examined
      {"03B000", {Kind::kLinkOff, ""}},
      {"03B001", {Kind::kLinkOn, ""}},
      {"03B0017", {Kind::kLinkOn, ""}},
      {"03B002", {Kind::kNone, ""}},
      {"03B00", {Kind::kNone, ""}},
      {"03B0", {Kind::kNone, ""}},
      {"03B1", {Kind::kStatus, ""}},
      {"03B1zz", {Kind::kStatus, ""}},
      {"03f00A", {Kind::kNone, ""}},  // case-sensitive
      {"03b000", {Kind::kNone, ""}},
      {"03b1", {Kind::kNone, ""}},
      {"03F", {Kind::kNone, ""}},
      {"F0", {Kind::kNone, ""}},
      {"", {Kind::kNone, ""}},
      {"03A501", {Kind::kNone, ""}},
  };
  for (const CommandCase& c : cases) {
    EXPECT_EQ(bridge::ParseCommand(c.text), c.command) << '"' << c.text << '"';
  }
}

TEST(BlockTextTest, EndsAtTheFirstZeroOrAtTheBlocksSize) {
  const std::uint8_t with_zero[] = {'0', '3', 'B', '0', 0, '0', '1'};
  EXPECT_EQ(bridge::BlockText(with_zero, sizeof with_zero), "03B0");
  const std::uint8_t no_zero[] = {'0', '3', 'B', '1', 'X'};
  EXPECT_EQ(bridge::BlockText(no_zero, 4), "03B1");  // nothing beyond the size is read
  EXPECT_EQ(bridge::BlockText(no_zero, 0), "");
  EXPECT_EQ(bridge::BlockText(nullptr, 100), "");
  const std::uint8_t high[] = {0xFF, 0x80, 'F', '0'};
  EXPECT_EQ(bridge::BlockText(high, sizeof high), std::string("\xFF\x80" "F0"));
}

// --- TForm1 as the client meets it ---

constexpr std::uint64_t kClient = 0x0000'0000'0004'1234;

// The bridge on its own: a bare main window, fakes for the adapter and the
// platform.
class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() {
    window.Create();
    adapter.open = false;
  }

  void Announce(std::uint64_t client) {
    EXPECT_TRUE(bridge.WndProc({bridge.client_messages().WM_AVC_Request, client, 0}));
  }
  void Send(std::uint64_t sender, const std::string& text) {
    const fw::CopyData block{sender, 0, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    app.Guard([&] { bridge.ClientMessage(block); });
  }
  // A report in the zeroed receive buffer, as the link hands it over.
  void Deliver(const Bytes& body) {
    Bytes rx(251, 0);
    std::copy(body.begin(), body.end(), rx.begin());
    bridge.ForwardToClient(rx);
  }
  // The newest request placed, if any.
  Bytes Slot() {
    if (adapter.requests.empty()) return {};
    return Bytes{adapter.requests.back().first, adapter.requests.back().second};
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& c : platform.copies) texts.push_back(c.data);
    return texts;
  }
  void SetOpen(bool open) { adapter.open = open; }
  // The link's posted notice of an open or a close, as the main thread takes it.
  void Transition(bool open) { bridge.LinkTransition(open); }

  FakePlatform platform;
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  fw::Form window{app, "Form1", L"TForm1"};
  test::FakeAdapter adapter;
  ClientBridge bridge{platform, adapter, RegisterClientMessages(platform), window};
};

// The whole program, where the bridge's place among the other components counts.
class ProgramBridgeTest : public ::testing::Test {
 protected:
  ProgramBridgeTest() {
    form.Create();
    EXPECT_TRUE(test::StopLink(form, test::AdapterState::kClosed));
  }
  void Deliver(const Bytes& body) {
    auto& rx = form.adapter().Link().RxBuf;
    rx.fill(0);
    std::copy(body.begin(), body.end(), rx.begin());
    form.dispatcher().ThreadMessage(rx);
    test::RunKeystrokes(form.injector(), platform);
  }

  FakePlatform platform;
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  TForm1 form{app, platform};
};

TEST_F(ProgramBridgeTest, RegistersRequestThenAnswerOnceAtStart) {
  ASSERT_GE(platform.registered.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(platform.registered.begin(), platform.registered.begin() + 2),
            (std::vector<std::string>{"WM_AVC_Request", "WM_AVC_Answer"}));
  EXPECT_EQ(std::count(platform.registered.begin(), platform.registered.end(), "WM_AVC_Request"), 1);
  EXPECT_EQ(std::count(platform.registered.begin(), platform.registered.end(), "WM_AVC_Answer"), 1);
  // Each field holds its own name's number, not the other's.
  EXPECT_EQ(form.bridge().client_messages().WM_AVC_Request, platform.MessageNumber("WM_AVC_Request"));
  EXPECT_EQ(form.bridge().client_messages().WM_AVC_Answer, platform.MessageNumber("WM_AVC_Answer"));
}

// A registration that fails gives 0, the number of WM_NULL, which any program
// may send: neither the client's announcement nor the second copy's request
// to show the window may be taken for it.
TEST(FailedRegistrationTest, WmNullIsNeitherAnAnnouncementNorTheShowRequest) {
  FakePlatform platform;
  platform.refused_registrations = {"WM_AVC_Request", kShowMessageName};
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  TForm1 form{app, platform};
  form.Create();
  ASSERT_EQ(form.bridge().client_messages().WM_AVC_Request, 0u);
  EXPECT_FALSE(form.Message({0, kClient, 0}));
  EXPECT_FALSE(form.visible());
  EXPECT_EQ(form.bridge().client().ClientConnected, 0);
  EXPECT_TRUE(platform.posted.empty());
  form.Destroy();
}

TEST_F(BridgeTest, EveryAnnouncementIsAnsweredWithTheMainWindowAndTheLatestWins) {
  const std::uint32_t answer = bridge.client_messages().WM_AVC_Answer;
  ASSERT_NE(window.handle(), 0u);
  Announce(kClient);
  Announce(kClient);
  Announce(0x5678);
  using Posted = FakePlatform::Posted;
  EXPECT_EQ(platform.posted, (std::vector<Posted>{{kClient, answer, window.handle(), 0},
                                                  {kClient, answer, window.handle(), 0},
                                                  {0x5678, answer, window.handle(), 0}}));
  EXPECT_EQ(bridge.client().ClientConnected, 1);
  EXPECT_EQ(bridge.client().ClientWnd, 0x5678u);

  // The earlier client is no longer obeyed, nor sent to.
  Send(kClient, "03F001");
  EXPECT_EQ(Slot(), Bytes{});
  Deliver({0xA3, 0x01});
  ASSERT_EQ(platform.copies.size(), 1u);
  EXPECT_EQ(platform.copies[0].window, 0x5678u);

  // Other messages, WM_NULL included, go on to the standard handling.
  EXPECT_FALSE(bridge.WndProc({0, kClient, 0}));
  EXPECT_FALSE(bridge.WndProc({0x004A, kClient, 0}));
  EXPECT_EQ(platform.posted.size(), 3u);
}

TEST_F(BridgeTest, CommandsActOnTheSlotAndTheLink) {
  Announce(kClient);
  Send(kClient, "03F00a");
  EXPECT_EQ(Slot(), (Bytes{0xF0, 0x0A}));
  Send(kClient, "03F0FF");
  EXPECT_EQ(Slot(), (Bytes{0xF0, 0xFF}));

  Send(kClient, "03B000");
  EXPECT_FALSE(adapter.link_enabled);
  Send(kClient, "03B002");
  EXPECT_FALSE(adapter.link_enabled);
  Send(kClient, "03B001");
  EXPECT_TRUE(adapter.link_enabled);

  Send(kClient, "03B1");  // adapter closed: nothing asked
  EXPECT_EQ(Slot(), (Bytes{0xF0, 0xFF}));
  SetOpen(true);
  Send(kClient, "03B1");
  EXPECT_EQ(Slot(), (Bytes{0xF5, 0x01}));
  EXPECT_EQ(bridge.client().ClientRequest, "03B1");
  EXPECT_TRUE(backend.errors().empty());
}

TEST_F(BridgeTest, BadBeepNumberShowsTheErrorBoxAndRequestsNothing) {
  Announce(kClient);
  Send(kClient, "03F002");
  for (const std::string& text : {std::string("03F0G1"), std::string("03F0"), std::string("03F0\0" "1", 6)}) {
    Send(kClient, text);
  }
  EXPECT_EQ(Slot(), (Bytes{0xF0, 0x02}));
  ASSERT_EQ(backend.errors().size(), 3u);
  EXPECT_EQ(backend.errors()[0].text, L"'$G1' is not a valid integer value.");
  EXPECT_EQ(backend.errors()[0].caption, app.title());
  EXPECT_EQ(backend.errors()[1].text, L"'$' is not a valid integer value.");
  EXPECT_EQ(backend.errors()[2].text, L"'$' is not a valid integer value.");
  // The program goes on.
  Send(kClient, "03F003");
  EXPECT_EQ(Slot(), (Bytes{0xF0, 0x03}));
}

TEST_F(BridgeTest, TextsFromOthersAndBeforeAnyAnnouncementAreIgnored) {
  SetOpen(true);
  for (std::uint64_t sender : {std::uint64_t{0}, kClient}) Send(sender, "03F001");
  EXPECT_EQ(Slot(), Bytes{});
  EXPECT_EQ(bridge.client().ClientRequest, "");

  Announce(kClient);
  Send(kClient + 1, "03F001");
  Send(0, "03B000");
  Send(kClient, "");
  const std::uint8_t nothing = 0;
  app.Guard([&] { bridge.ClientMessage({kClient, 0, &nothing, 0}); });
  app.Guard([&] { bridge.ClientMessage({kClient, 0, nullptr, 1u << 20}); });
  EXPECT_EQ(Slot(), Bytes{});
  EXPECT_TRUE(adapter.link_enabled);
  EXPECT_TRUE(backend.errors().empty());
}

TEST_F(BridgeTest, AnnouncementsAndTextsThatNameNoWindowAreRefused) {
  SetOpen(true);
  constexpr std::uint64_t kGone = 0x7777;
  platform.gone_windows.insert(kGone);
  // Window 0 (also in the upper half only) and a window that does not exist:
  // not answered, not registered, and their texts are not obeyed.
  for (std::uint64_t window : {std::uint64_t{0}, std::uint64_t{0x1'0000'0000}, kGone}) {
    SCOPED_TRACE(window);
    Announce(window);
    Send(window, "03B000");
    Send(window, "03F001");
  }
  EXPECT_TRUE(platform.posted.empty());
  EXPECT_EQ(bridge.client().ClientConnected, 0);
  EXPECT_TRUE(adapter.link_enabled);
  EXPECT_EQ(Slot(), Bytes{});

  // A refused announcement leaves the registered client in place; a text that
  // claims the client's handle once its window has gone is refused too.
  Announce(kClient);
  Announce(0);
  Send(0, "03B000");
  EXPECT_TRUE(adapter.link_enabled);
  EXPECT_EQ(bridge.client().ClientWnd, bridge::WindowBits(kClient));
  platform.gone_windows.insert(kClient);
  Send(kClient, "03F002");
  EXPECT_EQ(Slot(), Bytes{});
  EXPECT_EQ(platform.posted.size(), 1u);
}

TEST_F(BridgeTest, HandlesMatchOnTheirLow32Bits) {
  // A 32-bit client's handle, sign-extended on announcing, plain in its texts.
  Announce(0xFFFF'FFFF'8000'1234);
  Send(0x8000'1234, "03F001");
  EXPECT_EQ(Slot(), (Bytes{0xF0, 0x01}));
  Send(0x1'8000'1234, "03F002");  // the upper half is not significant
  EXPECT_EQ(Slot(), (Bytes{0xF0, 0x02}));
  Send(0x8000'1235, "03F003");
  EXPECT_EQ(Slot(), (Bytes{0xF0, 0x02}));
}

TEST_F(BridgeTest, ReportsAreForwardedOnlyWhileAClientIsRegistered) {
  Deliver({0xA1, 0x84, 0x02});
  Deliver({0xA9, 1, 2, 3, 4, 5, 6});
  EXPECT_TRUE(platform.copies.empty());

  Announce(kClient);
  for (auto body : {Bytes{0xA1, 0x84, 0x02}, Bytes{0xA0, 0x10, 0x10}, Bytes{0xA3, 0x11}, Bytes{0xA4, 0x22},
                    Bytes{0xA8, 0x33}, Bytes{0xA9, 1, 2, 3, 4, 5, 6}, Bytes{0xAA, 0xA, 0xB, 0xC},
                    Bytes{0xAF, 0x01, 0x05, 0x43}, Bytes{0xA5, 0x01}}) {
    Deliver(body);
  }
  EXPECT_EQ(Texts(), (std::vector<std::string>{"04A18402", "03A311", "03A422", "03A833", "08A9010203040506",
                                               "08AA0A0B0C000000", "04AF0105"}));
  for (const auto& c : platform.copies) {
    EXPECT_EQ(c.window, kClient);
    EXPECT_EQ(c.from, window.handle());
    EXPECT_EQ(c.timeout_ms, kClientSendTimeoutMs);
  }
}

TEST_F(ProgramBridgeTest, ButtonGoesOutBeforeItsKeystrokeAndVersionAfterTheTrayTurnsGreen) {
  form.settings().bindings[0] = {1, 0x41, 0};  // MAP
  EXPECT_TRUE(form.Message({form.bridge().client_messages().WM_AVC_Request, kClient, 0}));
  std::vector<std::string> seen;
  platform.on_copy = [&](const FakePlatform::CopySent& c) {
    seen.push_back(c.data + (platform.input.empty() ? " before-keys" : " after-keys") +
                   (form.tray().AVC_LAN.image_index() == kTrayGreen ? " green" : ""));
  };
  Deliver({0xA1, 0x84, 0x02});
  EXPECT_FALSE(platform.input.empty());
  Deliver({0xA1, 0x12, 0x34});  // matches no button: still forwarded
  Deliver({0xAF, 0x01, 0x05, 0x43});
  EXPECT_EQ(seen, (std::vector<std::string>{"04A18402 before-keys", "04A11234 after-keys",
                                            "04AF0105 after-keys green"}));
}

TEST_F(BridgeTest, LinkNoticesFollowEveryOpenAndCloseWhileAClientIsRegistered) {
  Transition(true);  // no client yet: followed, not told
  EXPECT_EQ(bridge.LinkReported, 1);
  Announce(kClient);
  Transition(true);
  EXPECT_TRUE(platform.copies.empty());

  Transition(false);
  Transition(false);
  Transition(true);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"03A500", "03A501"}));
  // Closed and open again at once: the client hears of both.
  Transition(false);
  Transition(true);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"03A500", "03A501", "03A500", "03A501"}));
}

TEST_F(BridgeTest, ClientThatLetsATextTimeOutIsSkippedUntilItHandlesMessagesAgain) {
  Announce(kClient);
  platform.send_result = SendResult::kTimedOut;
  Deliver({0xA3, 0x01});
  Deliver({0xA3, 0x02});
  Transition(true);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"03A301"}));
  ASSERT_EQ(platform.responsive_waits.size(), 1u);
  EXPECT_EQ(platform.responsive_waits[0].first, kClient);

  platform.send_result = SendResult::kDelivered;
  platform.responsive_waits[0].second();
  Deliver({0xA3, 0x03});
  EXPECT_EQ(Texts(), (std::vector<std::string>{"03A301", "03A303"}));

  // A new announcement starts afresh; a late answer of the old wait changes nothing.
  platform.send_result = SendResult::kTimedOut;
  Deliver({0xA3, 0x04});
  Announce(kClient);
  platform.send_result = SendResult::kDelivered;
  Deliver({0xA3, 0x05});
  platform.send_result = SendResult::kTimedOut;
  Deliver({0xA3, 0x06});
  platform.responsive_waits[1].second();  // answers the wait from before the announcement
  Deliver({0xA3, 0x07});
  EXPECT_EQ(Texts(), (std::vector<std::string>{"03A301", "03A303", "03A304", "03A305", "03A306"}));
}

// The support log hears of each new client window and of a client that
// stalls, not of a repeated announcement or of every text.
TEST_F(BridgeTest, SupportLogNamesNewClientsAndStalls) {
  Announce(kClient);
  Announce(kClient);
  Announce(0x5678);
  Deliver({0xA3, 0x01});
  platform.send_result = SendResult::kTimedOut;
  Deliver({0xA3, 0x02});
  Deliver({0xA3, 0x03});
  std::vector<std::string> lines = platform.LogLines();
  lines.erase(lines.begin(), std::find_if(lines.begin(), lines.end(),
                                          [](const std::string& l) { return l.rfind("client", 0) == 0; }));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "client program announced, window 0x41234",
                       "client program announced, window 0x5678 (replaces 0x41234)",
                       "client window 0x5678 did not take a text within 1000 ms; its texts are dropped until it "
                       "answers again"}));
}

// A client that released the adapter and ended without giving it back does not
// keep it from us; another client's announcement cancels nothing meanwhile.
TEST_F(BridgeTest, ReleasedAdapterIsTakenBackOnceTheReleasingClientsWindowHasGone) {
  Announce(kClient);
  Send(kClient, "03B000");
  EXPECT_FALSE(adapter.link_enabled);
  ASSERT_TRUE(bridge.Timer3.enabled());
  EXPECT_LE(bridge.Timer3.interval(), 500u);
  bridge.Timer3.Fire();
  EXPECT_FALSE(adapter.link_enabled) << "its window still exists";

  Announce(0x5678);
  platform.gone_windows.insert(0x5678);
  bridge.Timer3.Fire();
  EXPECT_FALSE(adapter.link_enabled) << "the window that released it still exists";

  platform.gone_windows.insert(kClient);
  bridge.Timer3.Fire();
  EXPECT_TRUE(adapter.link_enabled);
  EXPECT_FALSE(bridge.Timer3.enabled());
  const std::vector<std::string> log = platform.LogLines();
  EXPECT_EQ(log.back(), "client window 0x41234 released the adapter and has gone; the adapter is taken back");

  // "B0 01" ends the watch as well.
  platform.gone_windows.clear();
  Announce(kClient);
  Send(kClient, "03B000");
  Send(kClient, "03B001");
  EXPECT_TRUE(adapter.link_enabled);
  EXPECT_FALSE(bridge.Timer3.enabled());
}

TEST_F(BridgeTest, ClientWindowThatHasGoneIsStillSentEveryText) {
  Announce(kClient);
  platform.send_result = SendResult::kFailed;
  Deliver({0xA3, 0x01});
  Deliver({0xA3, 0x02});
  EXPECT_EQ(Texts(), (std::vector<std::string>{"03A301", "03A302"}));
  EXPECT_TRUE(platform.responsive_waits.empty());
  EXPECT_EQ(bridge.client().ClientConnected, 1);
}

// While the box for a client's bad text is up, the client's further texts are
// taken by the box's message loop: they must not raise boxes of their own.
class NestingBackend : public fw::HeadlessBackend {
 public:
  void ShowError(const std::wstring& caption, const std::wstring& text) override {
    fw::HeadlessBackend::ShowError(caption, text);
    if (while_up) std::exchange(while_up, nullptr)();
  }
  std::function<void()> while_up;
};

TEST(BridgeBoxes, OneBoxAtATimeForTheClientsBadTextsAndTheRestCounted) {
  constexpr std::uint64_t kClient = 0x4321;
  FakePlatform platform;
  NestingBackend backend;
  fw::Application app{backend};
  TForm1 form{app, platform};
  form.Create();
  ASSERT_TRUE(test::StopLink(form, test::AdapterState::kClosed));
  const auto send = [&](const std::string& text) {
    const fw::CopyData block{kClient, 0, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    app.Guard([&] { form.ReceiveCopyData(block); });
  };
  EXPECT_TRUE(form.Message({form.bridge().client_messages().WM_AVC_Request, kClient, 0}));
  backend.while_up = [&] {
    send("03F0G2");
    send("03F0G3");
  };
  send("03F0G1");
  ASSERT_EQ(backend.errors().size(), 1u);
  EXPECT_EQ(backend.errors()[0].text, L"'$G1' is not a valid integer value.");
  EXPECT_EQ(platform.LogLines().back(), "client texts dropped while its error box was up: 2");
  // Once the box is closed, the next bad text has its box again.
  send("03F0G4");
  EXPECT_EQ(backend.errors().size(), 2u);
  EXPECT_FALSE(form.adapter().Link().RequestWaiting());
  form.Destroy();
}

}  // namespace
}  // namespace zx
