/*
 * Checks that threads get the stack size asked for, that detached ones run, and that a refused
 * start returns its error without running the work, then that adapter addresses come back as
 * numeric text.
 */
#include <windows.h>

#include <atomic>

#include <gtest/gtest.h>

#include "platform/faults.h"
#include "platform/net_adapters.h"
#include "platform/thread.h"

namespace vendaro::platform {
namespace {

// Uses about `depth` KiB of stack.
int deep(int depth) {
  // Volatile keeps the array in each frame, and adding after the call keeps the recursion from
  // becoming a loop. The masked term is zero, so deep(2) returns 2.
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return depth == 0 ? 0 : deep(depth - 1) + 1 + (frame[0] & 0);
}

TEST(Thread, RunsOnAStackOfTheAskedSize) {
  // Far beyond the 1 MiB a Windows thread gets by default.
  int result = -1;
  // 6144 nested frames of 1 KiB need over 6 MiB, which fits in the 16 MiB asked for.
  const auto ec = run_on_thread_and_join([&] { result = deep(6 * 1024); },
                                         ThreadOptions{16 * 1024 * 1024, "deep"});
  EXPECT_FALSE(ec);
  EXPECT_EQ(result, 6 * 1024);
}

TEST(Thread, DetachedThreadRuns) {
  // A detached thread cannot be joined, so the event stands in for the join.
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> ran{false};
  ASSERT_FALSE(spawn_detached([&] {
    ran = true;
    SetEvent(done);
  }, {}));
  EXPECT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(ran);
  CloseHandle(done);
}

// Tests can make thread starts fail as a process at its limit sees them.
TEST(Thread, AStartTheTestsRefuseGivesTheirError) {
  faults::fail_thread_starts(ERROR_NOT_ENOUGH_MEMORY);
  bool ran = false;
  const auto refused = run_on_thread_and_join([&] { ran = true; }, {});
  const auto detached = spawn_detached([] {}, {});
  // The refusal lasts until it is reset, so it is lifted before the last start.
  faults::fail_thread_starts(0);
  EXPECT_EQ(refused.value(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(detached.value(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(run_on_thread_and_join([&] { ran = true; }, {}));
  EXPECT_TRUE(ran);
}

TEST(NetAdapters, ListsTheLoopbackAddressAsNumericText) {
  const auto addresses = list_adapter_addresses();
  bool loopback = false;
  for (const auto& a : addresses) {
    EXPECT_FALSE(a.address.empty());
    if (a.family == AdapterAddress::Family::ipv4) {
      EXPECT_EQ(a.address.find_first_not_of("0123456789."), std::string::npos) << a.address;
      loopback |= a.address == "127.0.0.1";
    } else {
      EXPECT_NE(a.address.find(':'), std::string::npos) << a.address;
    }
  }
  EXPECT_TRUE(loopback);
}

}  // namespace
}  // namespace vendaro::platform
