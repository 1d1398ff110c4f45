// The frames between the link thread and the main thread: order, and what
// gives way when the main thread has been held up for a whole queue.
#include "link/frame_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "link/messages.h"

namespace zx::link {
namespace {

// A frame as the link hands it over: body, checksum, zeros.
struct Body {
  std::array<std::uint8_t, kRxBufSize> rx{};
  std::size_t length = 0;
};
Body Of(std::initializer_list<std::uint8_t> payload) {
  Body b;
  std::uint8_t sum = 0;
  for (std::uint8_t v : payload) {
    b.rx[b.length++] = v;
    sum = static_cast<std::uint8_t>(sum + v);
  }
  b.rx[b.length++] = static_cast<std::uint8_t>(-sum);
  return b;
}
FrameQueue::Pushed Push(FrameQueue& q, const Body& b) { return q.Push(b.rx, b.length); }

// "A0 10,20" for a touch, the type in hex otherwise.
std::string Name(const Frame& f) {
  char text[16];
  if (f.notice != Notice::kNone) return f.notice == Notice::kOpened ? "opened" : "closed";
  if (f.body[0] == MsgTouch) {
    std::snprintf(text, sizeof text, "touch %d,%d", f.body[1], f.body[2]);
  } else {
    std::snprintf(text, sizeof text, "%02X", f.body[0]);
  }
  return text;
}
std::vector<std::string> Drain(FrameQueue& q) {
  std::vector<std::string> out;
  while (auto f = q.Take()) out.push_back(Name(*f));
  return out;
}

TEST(FrameQueue, FramesLeaveWholeInArrivalOrder) {
  FrameQueue q;
  EXPECT_EQ(Push(q, Of({MsgButton, 0x84, 0x02})), FrameQueue::Pushed::kQueued);
  Push(q, Of({MsgTouch, 10, 20}));
  Push(q, Of({MsgVersion, 1, 5, 0x43}));
  const std::optional<Frame> first = q.Take();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->length, 4u);
  EXPECT_EQ(first->body[2], 0x02);
  EXPECT_EQ(first->body[4], 0);  // zeros after the body, as the receive buffer had them
  EXPECT_EQ(Drain(q), (std::vector<std::string>{"touch 10,20", "AF"}));
  EXPECT_EQ(q.Take(), std::nullopt);
}

// The link's notices keep their place among the frames, always get in, never
// give way to a frame and outlive the dropping of the frames (a sleep).
TEST(FrameQueue, NoticesKeepTheirPlaceAndOutliveClear) {
  FrameQueue q;
  Push(q, Of({MsgTouch, 10, 20}));
  q.PushNotice(Notice::kClosed);
  Push(q, Of({MsgTouch, 30, 40}));
  EXPECT_EQ(Drain(q), (std::vector<std::string>{"touch 10,20", "closed", "touch 30,40"}));

  q.PushNotice(Notice::kOpened);
  while (q.size() < FrameQueue::kLimit) Push(q, Of({0xA2, 0x01}));  // nothing acts on these
  q.PushNotice(Notice::kClosed);
  for (int i = 0; i < 3; ++i) Push(q, Of({0xA2, 0x01}));
  const std::vector<std::string> all = Drain(q);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front(), "opened");
  EXPECT_EQ(std::count(all.begin(), all.end(), "closed"), 1);

  Push(q, Of({MsgButton, 0x84, 0x02}));
  q.PushNotice(Notice::kClosed);
  Push(q, Of({MsgTouch, 10, 20}));
  q.Clear();
  EXPECT_EQ(Drain(q), (std::vector<std::string>{"closed"}));
}

// A full queue, filled as the case says, then one more frame.
TEST(FrameQueue, WhatGivesWayWhenFull) {
  struct Case {
    const char* name;
    std::vector<Body> fill;  // repeated to the limit
    Body last;
    FrameQueue::Pushed pushed;
    std::string gone;         // the frame that left, in Name form; empty: none
    bool gone_is_last = false;  // the newest of that name left, else the oldest
  };
  const Body press = Of({MsgTouch, 10, 20});
  const Body release = Of({MsgTouch, 0, 0});
  const Body button = Of({MsgButton, 0x84, 0x02});
  const Body version = Of({MsgVersion, 1, 5, 0x43});
  const Body forwarded = Of({0xA3, 0x07});
  const Body unknown = Of({0xA2, 0x01});
  const Case cases[] = {
      {"an unknown type goes first", {button, unknown, press, Of({MsgTouch, 11, 21})}, version,
       FrameQueue::Pushed::kGaveWay, "A2"},
      {"a position followed by a newer one of the same finger", {press, Of({MsgTouch, 11, 21}), release}, button,
       FrameQueue::Pushed::kGaveWay, "touch 10,20"},
      {"the last position gives way to a newer one arriving", {button, press}, Of({MsgTouch, 12, 22}),
       FrameQueue::Pushed::kGaveWay, "touch 10,20", true},
      {"buttons, releases and versions never give way", {button, release, version, forwarded}, button,
       FrameQueue::Pushed::kDropped, ""},
      {"a position before a release is kept", {press, release}, Of({MsgTouch, 12, 22}),
       FrameQueue::Pushed::kDropped, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameQueue q;
    std::vector<std::string> before;
    for (std::size_t i = 0; i < FrameQueue::kLimit; ++i) {
      const Body& b = c.fill[i % c.fill.size()];
      ASSERT_EQ(Push(q, b), FrameQueue::Pushed::kQueued);
    }
    {
      FrameQueue copy = q;
      before = Drain(copy);
    }
    EXPECT_EQ(Push(q, c.last), c.pushed);
    EXPECT_EQ(q.size(), FrameQueue::kLimit);
    std::vector<std::string> after = Drain(q);
    std::vector<std::string> expected = before;
    if (!c.gone.empty()) {
      // That frame left; the new one is last.
      auto at = c.gone_is_last ? std::find(expected.rbegin(), expected.rend(), c.gone).base() - 1
                               : std::find(expected.begin(), expected.end(), c.gone);
      expected.erase(at);
      expected.push_back(Name(Frame{c.last.rx, c.last.length}));
    }
    EXPECT_EQ(after, expected);
  }
}

}  // namespace
}  // namespace zx::link
