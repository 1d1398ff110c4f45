// The worker-to-main-thread hand-over: a caller is released only when its task
// has run, or when the hand-over is cancelled before the task was taken.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/hand_over.h"
#include "tests/unit/eventually.h"

namespace fw {
namespace {

using namespace std::chrono_literals;

TEST(HandOverQueueTest, CallerWaitsUntilTheMainThreadHasRunTheTask) {
  HandOverQueue queue;
  std::atomic<int> runs{0};
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    queue.Call([&] { ++runs; }, {});
    returned = true;
  });
  ASSERT_TRUE(queue.RunOne(20s));
  worker.join();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(returned);
  EXPECT_FALSE(queue.RunOne(0ms));  // nothing left behind
}

TEST(HandOverQueueTest, CancelReleasesAWaitingCallerWithoutRunningItsTask) {
  HandOverQueue queue;
  std::atomic<bool> ran{false};
  std::atomic<bool> woke{false};
  std::thread worker([&] { queue.Call([&] { ran = true; }, [&] { woke = true; }); });
  ASSERT_TRUE(zx::test::Eventually([&] { return woke.load(); }));
  queue.Cancel();
  worker.join();
  queue.RunPending();
  EXPECT_FALSE(ran);
  // Later calls come straight back.
  queue.Call([&] { ran = true; }, {});
  EXPECT_FALSE(ran);
}

TEST(HandOverQueueTest, CancelDuringATaskWaitsForItToFinish) {
  HandOverQueue queue;
  std::atomic<bool> started{false};
  std::atomic<bool> finish{false};
  std::atomic<bool> finished{false};
  std::atomic<bool> finished_before_return{false};
  std::thread worker([&] {
    queue.Call([&] {
      started = true;
      while (!finish) std::this_thread::yield();
      finished = true;
    }, {});
    finished_before_return = finished.load();
  });
  std::thread main_thread([&] { queue.RunOne(20s); });
  ASSERT_TRUE(zx::test::Eventually([&] { return started.load(); }));
  queue.Cancel();
  finish = true;
  main_thread.join();
  worker.join();
  EXPECT_TRUE(finished_before_return);
}

TEST(HandOverQueueTest, ATaskThatThrowsStillReleasesItsCaller) {
  HandOverQueue queue;
  std::thread worker([&] { queue.Call([] { throw 1; }, {}); });
  ASSERT_TRUE(queue.RunOne(20s));
  worker.join();
}

// A posted task: the poster goes on at once; the task runs in turn with the
// calls, unless it is taken back first or the hand-over is cancelled.
TEST(HandOverQueueTest, PostedTasksRunInTurnUnlessWithdrawnOrCancelled) {
  HandOverQueue queue;
  std::vector<int> ran;
  const std::uint64_t first = queue.Post([&] { ran.push_back(1); }, {});
  const std::uint64_t second = queue.Post([&] { ran.push_back(2); }, {});
  queue.Post([&] { ran.push_back(3); }, {});
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(queue.Withdraw(second));
  EXPECT_FALSE(queue.Withdraw(second));
  queue.RunPending();
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
  EXPECT_FALSE(queue.Withdraw(first));  // already run

  queue.Post([&] { ran.push_back(4); }, {});
  queue.Cancel();
  queue.RunPending();
  EXPECT_EQ(queue.Post([&] { ran.push_back(5); }, {}), 0u);
  queue.RunPending();
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

}  // namespace
}  // namespace fw
