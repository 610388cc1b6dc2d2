#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "platform/memory.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VENDARO_SANITIZED_MALLOC 1
#endif
#endif

namespace {

// A transfer buffer of a few MiB comes from the heap, not a mapping of its
// own, and its memory stays at the top of the heap once freed, so the next
// request does not fault it in again.
TEST(AllocatorTops, LargeShortLivedBuffersStayInTheHeap) {
#if defined(VENDARO_SANITIZED_MALLOC) || !defined(__GLIBC__)
  GTEST_SKIP() << "the sanitizers' allocator replaces glibc's";
#else
  vendaro::platform::keep_allocator_tops();
  constexpr std::size_t size = 2 * 1024 * 1024;
  const auto mapped_before = mallinfo2().hblks;
  auto* buffer = static_cast<char*>(std::malloc(size));
  ASSERT_NE(buffer, nullptr);
  std::memset(buffer, 1, size);
  EXPECT_EQ(mallinfo2().hblks, mapped_before) << "a mapping of its own";
  std::free(buffer);
  EXPECT_GE(mallinfo2().keepcost, size) << "handed back to the system at once";
#endif
}

}  // namespace
