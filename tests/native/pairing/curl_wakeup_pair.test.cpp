// libcurl's socket pairs (each multi handle's wake-up pair, the threaded
// resolver's pair of each name lookup: both made inside a call into
// libcurl) are close-on-exec from the moment they exist, and no other
// descriptor of the process is touched on the way.
#include <curl/curl.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pairing/curl_sockets.h"

namespace vendaro::pairing {
namespace {

std::set<int> open_descriptors() {
  std::set<int> fds;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return fds;
  while (const dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') fds.insert(std::atoi(entry->d_name));
  fds.erase(::dirfd(dir));
  ::closedir(dir);
  return fds;
}

std::set<int> minus(const std::set<int>& from, const std::set<int>& taken) {
  std::set<int> rest;
  for (int fd : from)
    if (!taken.contains(fd)) rest.insert(fd);
  return rest;
}

bool close_on_exec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

int bytes_waiting(int fd) {
  int count = -1;
  return ::ioctl(fd, SIOCINQ, &count) == 0 ? count : -1;
}

// Another part of the program's pair: inheritable, maybe with a byte on its way.
struct ForeignPair {
  int fd[2] = {-1, -1};
  explicit ForeignPair(bool byte_in_flight) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fd) != 0) return;
    if (byte_in_flight) (void)::send(fd[0], "x", 1, MSG_NOSIGNAL);
  }
  ~ForeignPair() {
    for (int end : fd)
      if (end >= 0) ::close(end);
  }
};

struct CurlReady {
  CurlReady() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

class WakeupPair : public ::testing::Test {
 protected:
  CurlReady curl;
};

void expect_left_alone(const ForeignPair& pair, int waiting, const char* what) {
  for (int end : pair.fd) EXPECT_FALSE(close_on_exec(end)) << what << ": descriptor " << end;
  EXPECT_EQ(bytes_waiting(pair.fd[1]), waiting) << what;
}

TEST_F(WakeupPair, IsCloseOnExecBesideAForeignPairWithAByteInFlight) {
  ForeignPair foreign(true);
  ASSERT_GE(foreign.fd[0], 0);
  const auto before = open_descriptors();
  CURLM* multi = make_private_multi();
  ASSERT_NE(multi, nullptr);
  const auto libcurls = minus(open_descriptors(), before);
  EXPECT_EQ(libcurls.size(), 2u);
  for (int fd : libcurls) EXPECT_TRUE(close_on_exec(fd)) << "libcurl's descriptor " << fd;
  expect_left_alone(foreign, 1, "the foreign pair");
  curl_multi_cleanup(multi);
}

// A libcurl that makes its pair close-on-exec itself: then nothing else may
// be taken for it.
CURLM* libcurl_marking_its_own() {
  const auto before = open_descriptors();
  CURLM* multi = curl_multi_init();
  for (int fd : minus(open_descriptors(), before)) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return multi;
}

TEST_F(WakeupPair, ALibcurlThatMarksItsOwnPairLeavesEveryOtherPairAlone) {
  ForeignPair with_byte(true), without(false);
  ASSERT_GE(with_byte.fd[0], 0);
  ASSERT_GE(without.fd[0], 0);
  const auto before = open_descriptors();
  CURLM* multi = make_private_multi(&libcurl_marking_its_own);
  ASSERT_NE(multi, nullptr);
  for (int fd : minus(open_descriptors(), before)) EXPECT_TRUE(close_on_exec(fd)) << "libcurl's descriptor " << fd;
  expect_left_alone(with_byte, 1, "the pair with a byte in flight");
  expect_left_alone(without, 0, "the quiet pair");
  curl_multi_cleanup(multi);
}

// Two handles made while another thread opens pairs of its own, each with a
// byte in flight: only libcurl's four descriptors change.
TEST_F(WakeupPair, TwoHandlesMadeWhileAnotherThreadOpensPairs) {
  constexpr std::size_t MOST_PAIRS = 300;
  const auto before = open_descriptors();
  std::mutex mutex;
  std::vector<int> foreign;  // sending end, receiving end, ...
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> made{0};
  std::thread opener([&] {
    while (!stop && made < MOST_PAIRS) {
      int fd[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fd) != 0) break;
      (void)::send(fd[0], "x", 1, MSG_NOSIGNAL);
      {
        std::lock_guard lock(mutex);
        foreign.insert(foreign.end(), {fd[0], fd[1]});
      }
      ++made;
    }
  });
  while (made == 0) std::this_thread::yield();
  CURLM* first = make_private_multi();
  CURLM* second = make_private_multi();
  stop = true;
  opener.join();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);

  const std::set<int> foreign_set(foreign.begin(), foreign.end());
  const auto libcurls = minus(minus(open_descriptors(), before), foreign_set);
  EXPECT_EQ(libcurls.size(), 4u);
  for (int fd : libcurls) EXPECT_TRUE(close_on_exec(fd)) << "libcurl's descriptor " << fd;
  for (std::size_t i = 0; i < foreign.size(); i += 2) {
    EXPECT_FALSE(close_on_exec(foreign[i])) << "foreign descriptor " << foreign[i];
    EXPECT_FALSE(close_on_exec(foreign[i + 1])) << "foreign descriptor " << foreign[i + 1];
    EXPECT_EQ(bytes_waiting(foreign[i + 1]), 1) << "foreign descriptor " << foreign[i + 1];
  }
  curl_multi_cleanup(first);
  curl_multi_cleanup(second);
  for (int fd : foreign) ::close(fd);
}

// Nested calls keep the outer one's marking, and a pair made outside any
// call, or on another thread meanwhile, is left as it was made.
TEST_F(WakeupPair, OnlyPairsMadeOnThisThreadInsideACallAreMarked) {
  int outside[2], outer[2], inner[2], after_inner[2], other_thread[2] = {-1, -1};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, outside), 0);
  {
    InsideLibcurl first;
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, outer), 0);
    {
      InsideLibcurl second;
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, inner), 0);
      EXPECT_EQ(second.pairs_made(), 1);
    }
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, after_inner), 0);
    std::thread([&] { (void)::socketpair(AF_UNIX, SOCK_STREAM, 0, other_thread); }).join();
    EXPECT_EQ(first.pairs_made(), 3);
  }
  ASSERT_GE(other_thread[0], 0);
  for (int fd : {outer[0], outer[1], inner[0], inner[1], after_inner[0], after_inner[1]})
    EXPECT_TRUE(close_on_exec(fd)) << "descriptor " << fd;
  for (int fd : {outside[0], outside[1], other_thread[0], other_thread[1]})
    EXPECT_FALSE(close_on_exec(fd)) << "descriptor " << fd;
  for (int fd : {outside[0], outside[1], outer[0], outer[1], inner[0], inner[1], after_inner[0], after_inner[1],
                 other_thread[0], other_thread[1]})
    ::close(fd);
}

}  // namespace
}  // namespace vendaro::pairing
