/*
 * Checks that AsyncRwLock serves in order of arrival and keeps a writer apart from everyone else.
 * In the first three tests one thread runs everything: a test starts actors, settles the
 * io_context, reads who got in from the shared order list, then cancels an actor's timer to make
 * it let go. An actor must be settled into its hold before its timer is cancelled. The last test
 * drops the actors and lets four threads compete for the lock.
 */
#include "relay/fair_rw_lock.h"

#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <thread>
#include <atomic>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <gtest/gtest.h>

namespace asio = boost::asio;
using vendaro::relay::AsyncRwLock;
using namespace std::chrono_literals;

namespace {

// Each actor takes the lock, notes when it got it, holds it until released.
struct Harness {
  asio::io_context io;
  AsyncRwLock<int> lock{0};
  std::vector<std::string> order;

  void reader(std::string name, asio::steady_timer& hold) {
    asio::co_spawn(io, [this, name, &hold]() -> asio::awaitable<void> {
      auto guard = co_await lock.read();
      order.push_back(name);
      boost::system::error_code ec;
      // Cancelling the timer lands in ec instead of throwing, so the coroutine runs to its end and
      // the guard goes with its frame.
      co_await hold.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }, asio::detached);
  }
  void writer(std::string name, asio::steady_timer& hold) {
    asio::co_spawn(io, [this, name, &hold]() -> asio::awaitable<void> {
      auto guard = co_await lock.write();
      order.push_back(name);
      boost::system::error_code ec;
      co_await hold.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }, asio::detached);
  }
  // restart() clears the stopped state left when the context ran out of work; without it poll()
  // would return at once. poll() runs what is ready and does not wait for timers.
  void settle() {
    io.restart();
    io.poll();
  }
  // Expires at the end of time, so a hold ends by cancel(), which affects just the waits already
  // pending.
  asio::steady_timer timer() { return asio::steady_timer(io, asio::steady_timer::time_point::max()); }
};

TEST(FairRwLock, ReadersShareAndAWaitingWriterHoldsBackLaterReaders) {
  Harness h;
  auto r1 = h.timer(), r2 = h.timer(), w = h.timer(), r3 = h.timer();
  h.reader("r1", r1);
  h.reader("r2", r2);
  h.settle();
  EXPECT_EQ(h.order, (std::vector<std::string>{"r1", "r2"}));
  h.writer("w", w);
  h.settle();
  h.reader("r3", r3);
  h.settle();
  // r3 came after the waiting writer: it must not pass it.
  EXPECT_EQ(h.order.size(), 2u);
  // The writer and r3 are both queued.
  EXPECT_EQ(h.lock.raw().waiting(), 2u);
  // One reader is left, so the writer must still wait.
  r1.cancel();
  h.settle();
  EXPECT_EQ(h.order.size(), 2u);
  r2.cancel();
  h.settle();
  EXPECT_EQ(h.order, (std::vector<std::string>{"r1", "r2", "w"}));
  w.cancel();
  h.settle();
  EXPECT_EQ(h.order.back(), "r3");
  r3.cancel();
  h.settle();
  EXPECT_EQ(h.lock.raw().readers(), 0u);
  EXPECT_FALSE(h.lock.raw().write_held());
}

TEST(FairRwLock, WritersAndReadersAreServedFirstComeFirstServed) {
  Harness h;
  auto w1 = h.timer(), r1 = h.timer(), r2 = h.timer(), w2 = h.timer(), r3 = h.timer();
  h.writer("w1", w1);
  h.settle();
  h.reader("r1", r1);
  h.reader("r2", r2);
  h.writer("w2", w2);
  h.reader("r3", r3);
  h.settle();
  w1.cancel();
  h.settle();
  // r1 and r2 stand next to each other in the queue and enter together; r3 is a reader too but
  // stays behind w2.
  EXPECT_EQ(h.order, (std::vector<std::string>{"w1", "r1", "r2"}));
  r1.cancel();
  r2.cancel();
  h.settle();
  EXPECT_EQ(h.order, (std::vector<std::string>{"w1", "r1", "r2", "w2"}));
  w2.cancel();
  h.settle();
  EXPECT_EQ(h.order.back(), "r3");
  r3.cancel();
  h.settle();
}

TEST(FairRwLock, ACancelledWaiterGivesUpItsPlace) {
  using namespace asio::experimental::awaitable_operators;
  Harness h;
  auto r1 = h.timer(), r2 = h.timer();
  h.reader("r1", r1);
  h.settle();
  // A writer that gives up after a while (its request went away); long
  // enough that it still waits when checked below in a slow build.
  bool writer_got_lock = false;
  bool writer_done = false;
  asio::co_spawn(h.io, [&]() -> asio::awaitable<void> {
    asio::steady_timer patience(h.io, 300ms);
    // A coroutine lambda reaches its captures through the closure object, so take is a named local
    // that lives until the co_await below is over.
    auto take = [&]() -> asio::awaitable<void> {
      auto guard = co_await h.lock.write();
      writer_got_lock = true;
    };
    // The operator cancels whichever side loses: when patience ends at 300 ms, the pending write()
    // is cancelled.
    co_await (take() || patience.async_wait(asio::use_awaitable));
    writer_done = true;
  }, asio::detached);
  h.settle();
  EXPECT_EQ(h.lock.raw().waiting(), 1u);
  // While the writer waits, a new reader queues behind it.
  h.reader("r2", r2);
  h.settle();
  EXPECT_EQ(h.order, (std::vector<std::string>{"r1"}));
  h.io.restart();
  // Twice the writer's 300 ms. A plain run() would not return, as r1 still holds on a timer that
  // does not expire.
  h.io.run_for(600ms);
  EXPECT_TRUE(writer_done);
  EXPECT_FALSE(writer_got_lock);
  // With the writer gone, the reader behind it shares the lock with r1.
  EXPECT_EQ(h.order, (std::vector<std::string>{"r1", "r2"}));
  EXPECT_EQ(h.lock.raw().waiting(), 0u);
  r1.cancel();
  r2.cancel();
  h.settle();
  EXPECT_EQ(h.lock.raw().readers(), 0u);
}

TEST(FairRwLock, ManyThreadsNeverSeeAWriterBesideAnyoneElse) {
  asio::io_context io;
  AsyncRwLock<int> lock{0};
  std::atomic<int> readers{0}, writers{0};
  std::atomic<bool> overlap{false};
  for (int i = 0; i < 400; ++i) {
    asio::co_spawn(io, [&, i]() -> asio::awaitable<void> {
      // Every fifth coroutine writes: 80 writers against 320 readers.
      if (i % 5 == 0) {
        auto g = co_await lock.write();
        // fetch_add returns the count before the addition, so anything but 0 means a second writer
        // is inside.
        if (writers.fetch_add(1) != 0 || readers.load() != 0) overlap = true;
        ++*g;
        writers.fetch_sub(1);
      } else {
        auto g = co_await lock.read();
        readers.fetch_add(1);
        if (writers.load() != 0) overlap = true;
        readers.fetch_sub(1);
      }
    }, asio::detached);
  }
  // The coroutines are queued before the threads start, so run() finds work and returns once the
  // last coroutine has ended.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back([&] { io.run(); });
  for (auto& t : threads) t.join();
  EXPECT_FALSE(overlap);
  EXPECT_EQ(lock.raw().readers(), 0u);
}

}  // namespace
