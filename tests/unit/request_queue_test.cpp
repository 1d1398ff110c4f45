#include "link/request_queue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "link/messages.h"

namespace zx::link {

std::ostream& operator<<(std::ostream& os, const Request& r) {
  return os << std::hex << int(r.code) << ' ' << int(r.arg) << std::dec;
}

namespace {

using ::testing::ElementsAre;
using Requests = std::vector<Request>;

const Request kStatus{CmdStatus, 0x01};
Request BeepOf(int arg) { return {CmdBeep, static_cast<std::uint8_t>(arg)}; }
Request ModeOf(int n) { return {CmdMode, static_cast<std::uint8_t>(n)}; }

TEST(RequestQueue, TakesInTheOrderPlacedEachOnce) {
  RequestQueue q;
  for (const Request& r : {ModeOf(2), BeepOf(1), kStatus, BeepOf(1)}) EXPECT_TRUE(q.Place(r).queued);
  EXPECT_EQ(q.Take(), ModeOf(2));
  EXPECT_THAT(q.TakeAll(), ElementsAre(BeepOf(1), kStatus, BeepOf(1)));
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(q.Take(), std::nullopt);
}

TEST(RequestQueue, StatusIsNotQueuedWhileTheSameOneWaits) {
  RequestQueue q;
  q.Place(kStatus);
  q.Place(BeepOf(1));
  const RequestQueue::Placed again = q.Place(kStatus);
  EXPECT_FALSE(again.queued);
  EXPECT_EQ(again.gave_way, std::nullopt);
  EXPECT_THAT(q.Waiting(), ElementsAre(kStatus, BeepOf(1)));
  // Once the waiting one has gone out, the next poll is queued again; two
  // beeps in a row are two beeps.
  q.Take();
  EXPECT_TRUE(q.Place(kStatus).queued);
  EXPECT_TRUE(q.Place(BeepOf(1)).queued);
  EXPECT_THAT(q.Waiting(), ElementsAre(BeepOf(1), kStatus, BeepOf(1)));
}

// A full queue: the newcomer always gets in, and one waiting request gives way.
TEST(RequestQueue, FullQueueDropsStatusThenTheOldestBeepThenTheOldestMode) {
  struct Case {
    const char* name;
    Requests full;  // kLimit requests, oldest first
    Request placed;
    Request gave_way;
  };
  auto beeps = [](int from, int n) {
    Requests out;
    for (int i = 0; i < n; ++i) out.push_back(BeepOf(from + i));
    return out;
  };
  auto cat = [](Requests a, const Requests& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  Requests modes;
  for (int i = 0; i < 16; ++i) modes.push_back(ModeOf(1 + i % 5));
  const Case cases[] = {
      {"a status among beeps", cat(cat(beeps(0, 3), {kStatus}), beeps(3, 12)), BeepOf(99), kStatus},
      {"beeps only", beeps(0, 16), ModeOf(3), BeepOf(0)},
      {"a mode before the beeps", cat({ModeOf(4)}, beeps(0, 15)), BeepOf(99), BeepOf(0)},
      {"modes only", modes, BeepOf(1), ModeOf(1)},
      {"a status placed into beeps", beeps(0, 16), kStatus, BeepOf(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.full.size(), RequestQueue::kLimit);
    RequestQueue q;
    for (const Request& r : c.full) ASSERT_EQ(q.Place(r).gave_way, std::nullopt);
    const RequestQueue::Placed placed = q.Place(c.placed);
    EXPECT_TRUE(placed.queued);
    EXPECT_EQ(placed.gave_way, c.gave_way);
    // The rest keep their order, the newcomer last.
    Requests expected = c.full;
    expected.erase(std::find(expected.begin(), expected.end(), c.gave_way));
    expected.push_back(c.placed);
    EXPECT_EQ(q.Waiting(), expected);
  }
}

}  // namespace
}  // namespace zx::link

namespace zx::link {
namespace {

// What a close leaves of the queue, and where a request written in vain goes.
TEST(RequestQueue, ACloseKeepsTheLatestOfEachKindAndAFailedWriteGoesBackInFront) {
  struct Case {
    Requests placed;
    Requests kept;
  };
  const Case cases[] = {
      {{}, {}},
      {{kStatus}, {}},
      {{BeepOf(1), ModeOf(2), BeepOf(2), kStatus, ModeOf(3)}, {BeepOf(2), ModeOf(3)}},
      {{ModeOf(1), BeepOf(1), BeepOf(1), ModeOf(1)}, {BeepOf(1), ModeOf(1)}},
  };
  for (const Case& c : cases) {
    RequestQueue q;
    for (const Request& r : c.placed) q.Place(r);
    q.KeepLatestOfEachKind();
    EXPECT_EQ(q.Waiting(), c.kept);
  }
  RequestQueue q;
  q.Place(BeepOf(1));
  q.PutBack(ModeOf(4));
  EXPECT_THAT(q.TakeAll(), ElementsAre(ModeOf(4), BeepOf(1)));
}

}  // namespace
}  // namespace zx::link
