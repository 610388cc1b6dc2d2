// The blocking pool when the process cannot start threads for a while (at
// its limit of processes): a thread that did not start is not counted, the
// jobs wait in line, and once threads start again the pool grows back to its
// ceiling and runs every job once.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "relay/blocking_pool.h"
#include "support/eventually.h"
#include "support/fault.h"

namespace vendaro::relay {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// The caller's side: a run time of its own thread, as a relay worker.
struct Caller {
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  std::thread thread{[this] { io.run(); }};
  ~Caller() {
    work.reset();
    io.stop();
    thread.join();
  }
  // Waits until everything posted so far has run.
  void settle() {
    std::atomic<bool> done{false};
    asio::post(io, [&] { done = true; });
    EXPECT_TRUE(test::eventually([&] { return done.load(); }));
  }
};

TEST(BlockingPool, ThreadsThatCouldNotStartAreNotCountedAndTheJobsRunOnceThreadsCan) {
  constexpr std::size_t CEILING = 16;
  constexpr int JOBS = 64;
  auto pool = std::make_shared<BlockingPool>(CEILING, 200ms);
  Caller caller;

  std::mutex mutex;
  std::condition_variable changed;
  int running = 0, peak = 0;
  std::chrono::steady_clock::time_point give_up{};
  std::vector<int> runs(JOBS, 0);
  std::atomic<int> asked{0}, answered{0}, failed{0};

  std::optional<test::Fault> no_threads(std::in_place, platform::faults::fail_thread_starts, EAGAIN);
  for (int i = 0; i < JOBS; ++i) {
    asio::co_spawn(
        caller.io,
        [&, i]() -> asio::awaitable<void> {
          ++asked;
          try {
            co_await pool->run([&, i] {
              std::unique_lock lock(mutex);
              ++runs[i];
              peak = std::max(peak, ++running);
              changed.notify_all();
              // Held until the pool has grown to its ceiling (or the test gave up on it).
              changed.wait_until(lock, give_up, [&] { return peak >= static_cast<int>(CEILING); });
              --running;
            });
            ++answered;
          } catch (const std::exception&) {
            ++failed;
          }
        },
        asio::detached);
  }
  ASSERT_TRUE(test::eventually([&] { return asked.load() == JOBS; }));
  caller.settle();
  EXPECT_EQ(pool->thread_count(), 0u) << "threads that never started are counted";
  EXPECT_EQ(failed.load(), 0) << "callers were told of a failed thread start instead of waiting";
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(peak, 0) << "a job ran with no thread to run it";
    give_up = std::chrono::steady_clock::now() + 20s;
  }

  no_threads.reset();
  EXPECT_TRUE(test::eventually([&] { return answered.load() + failed.load() == JOBS; }, 60s))
      << answered.load() << " answered, " << failed.load() << " failed";
  EXPECT_EQ(answered.load(), JOBS);
  std::lock_guard lock(mutex);
  EXPECT_EQ(peak, static_cast<int>(CEILING)) << "the pool did not grow back to its ceiling";
  EXPECT_EQ(runs, std::vector<int>(JOBS, 1));
  // Idle threads leave, and the count goes back to none.
  EXPECT_TRUE(test::eventually([&] { return pool->thread_count() == 0; }));
}

// A job whose thread could not start while another thread is busy does not
// wait for that one: it gets a thread of its own once one can start, with
// no other job coming after it.
TEST(BlockingPool, AJobWhoseThreadCouldNotStartGetsOneOnceThreadsCan) {
  auto pool = std::make_shared<BlockingPool>(4, 200ms);
  Caller caller;
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  std::atomic<int> started{0}, done{0};
  const auto job = [&] {
    ++started;
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return release; });
    ++done;
  };
  const auto submit = [&] {
    asio::co_spawn(caller.io, [&]() -> asio::awaitable<void> { co_await pool->run(job); }, asio::detached);
  };
  submit();
  ASSERT_TRUE(test::eventually([&] { return started.load() == 1; }));
  {
    test::Fault no_threads(platform::faults::fail_thread_starts, EAGAIN);
    submit();
    caller.settle();
    EXPECT_EQ(pool->thread_count(), 1u);
    EXPECT_EQ(started.load(), 1);
  }
  EXPECT_TRUE(test::eventually([&] { return started.load() == 2; })) << "the job waits for the busy thread";
  EXPECT_EQ(pool->thread_count(), 2u);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  EXPECT_TRUE(test::eventually([&] { return done.load() == 2; }));
  EXPECT_TRUE(test::eventually([&] { return pool->thread_count() == 0; }));
}

}  // namespace
}  // namespace vendaro::relay
