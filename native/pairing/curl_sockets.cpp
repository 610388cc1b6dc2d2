#include "pairing/curl_sockets.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <cstdio>

namespace {

// The innermost call into libcurl running on this thread, if any.
thread_local vendaro::pairing::InsideLibcurl* inside_libcurl = nullptr;

}  // namespace

// Every socket pair of the process is made here. Those made inside a call
// into libcurl (its wake-up pair in curl_multi_init, the threaded resolver's
// pair when a lookup starts: libcurl makes both without close-on-exec and
// with no option to ask for it) get close-on-exec as they are made: there is
// no moment in which a child started by another thread could inherit them,
// and no other descriptor is ever looked at. The rest pass through
// unchanged, through a sanitizer's own bookkeeping when there is one.
extern "C" int __interceptor_socketpair(int domain, int type, int protocol, int sv[2]) __attribute__((weak));

extern "C" int socketpair(int domain, int type, int protocol, int sv[2]) {
  vendaro::pairing::InsideLibcurl* inside = inside_libcurl;
  if (inside != nullptr) type |= SOCK_CLOEXEC;
  const int rc = __interceptor_socketpair != nullptr
                     ? __interceptor_socketpair(domain, type, protocol, sv)
                     : static_cast<int>(::syscall(SYS_socketpair, domain, type, protocol, sv));
  if (inside != nullptr && rc == 0) inside->note_pair_made();
  return rc;
}

namespace vendaro::pairing {

namespace {

std::uint64_t event_data(curl_socket_t fd, std::uint32_t opened) {
  return (static_cast<std::uint64_t>(opened) << 32) | static_cast<std::uint32_t>(fd);
}

int select_bits(std::uint32_t events, int wanted) {
  int select = 0;
  if ((wanted & CURL_POLL_IN) && (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))) select |= CURL_CSELECT_IN;
  if ((wanted & CURL_POLL_OUT) && (events & (EPOLLOUT | EPOLLHUP | EPOLLERR))) select |= CURL_CSELECT_OUT;
  return select != 0 ? select : CURL_CSELECT_ERR;
}

}  // namespace

SocketWatches::SocketWatches(boost::asio::io_context& context) : set_(context) {
  const int fd = ::epoll_create1(EPOLL_CLOEXEC);
  if (fd < 0) throw boost::system::system_error(errno, boost::system::system_category(), "epoll_create1");
  boost::system::error_code ec;
  set_.assign(fd, ec);
  if (ec) {
    ::close(fd);
    throw boost::system::system_error(ec, "the lane's socket set");
  }
}

curl_socket_t SocketWatches::on_open(void* user, curlsocktype, curl_sockaddr* address) {
  auto& self = *static_cast<SocketWatches*>(user);
  // Close-on-exec: print helpers started meanwhile must not hold connections.
  const curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  // A new socket: whatever was filed under its number is gone from the set.
  if (fd != CURL_SOCKET_BAD) self.entries_[fd] = Entry{.opened = ++self.opened_count_};
  return fd;
}

int SocketWatches::on_close(void* user, curl_socket_t fd) {
  static_cast<SocketWatches*>(user)->entries_.erase(fd);
  return ::close(fd);  // which also takes it out of the set
}

bool SocketWatches::want(curl_socket_t fd, int what) {
  if (what == CURL_POLL_REMOVE) {
    // No system call: libcurl may have closed it already. An arm still set
    // reports once, and finds nobody wanting it.
    if (const auto it = entries_.find(fd); it != entries_.end()) it->second.wanted = 0;
    return true;
  }
  auto& entry = entries_[fd];  // its resolver's sockets are not opened through on_open
  entry.wanted = what;
  entry.armed = false;
  return arm(fd, entry);
}

bool SocketWatches::arm(curl_socket_t fd, Entry& entry) {
  epoll_event event{};
  event.events = EPOLLONESHOT;
  if (entry.wanted & CURL_POLL_IN) event.events |= EPOLLIN;
  if (entry.wanted & CURL_POLL_OUT) event.events |= EPOLLOUT;
  event.data.u64 = event_data(fd, entry.opened);
  const int set = set_.native_handle();
  // The number may be filed, or not, unknown to us: a closed socket left the
  // set without a word.
  int op = entry.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
  int rc = ::epoll_ctl(set, op, fd, &event);
  if (rc != 0 && errno == (op == EPOLL_CTL_MOD ? ENOENT : EEXIST)) {
    op = op == EPOLL_CTL_MOD ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
    rc = ::epoll_ctl(set, op, fd, &event);
  }
  entry.registered = rc == 0;
  entry.armed = rc == 0;
  return rc == 0;
}

std::size_t SocketWatches::read_ready(std::span<Ready> room, bool& full) {
  std::array<epoll_event, 64> events;
  const int limit = static_cast<int>(std::min(room.size(), events.size()));
  const int count = ::epoll_wait(set_.native_handle(), events.data(), limit, 0);
  full = count == limit;
  std::size_t out = 0;
  for (int i = 0; i < count; ++i) {
    const auto fd = static_cast<curl_socket_t>(events[i].data.u64 & 0xffffffffu);
    const auto opened = static_cast<std::uint32_t>(events[i].data.u64 >> 32);
    const auto it = entries_.find(fd);
    if (it == entries_.end() || it->second.opened != opened) continue;  // an earlier socket's
    it->second.armed = false;  // one-shot: spent
    if (it->second.wanted == 0) continue;
    room[out++] = Ready{fd, select_bits(events[i].events, it->second.wanted), opened};
  }
  return out;
}

bool SocketWatches::still_wanted(const Ready& ready) const {
  const auto it = entries_.find(ready.fd);
  return it != entries_.end() && it->second.opened == ready.opened && it->second.wanted != 0;
}

void SocketWatches::rearm(curl_socket_t fd) {
  const auto it = entries_.find(fd);
  if (it != entries_.end() && it->second.wanted != 0 && !it->second.armed) (void)arm(fd, it->second);
}

InsideLibcurl::InsideLibcurl() : outer_(inside_libcurl) { inside_libcurl = this; }

InsideLibcurl::~InsideLibcurl() { inside_libcurl = outer_; }

void InsideLibcurl::note_pair_made() {
  ++pairs_made_;
  if (outer_ != nullptr) outer_->note_pair_made();
}

CURLM* make_private_multi(CURLM* (*make)()) {
  CURLM* multi = nullptr;
  int pairs_made = 0;
  {
    InsideLibcurl inside;
    multi = make();
    pairs_made = inside.pairs_made();
  }
  if (multi == nullptr) return nullptr;
  // From 8.8 on libcurl makes its pair close-on-exec itself.
  const bool marks_its_own = curl_version_info(CURLVERSION_NOW)->version_num >= 0x080800;
  if (pairs_made == 0 && !marks_its_own)
    std::fprintf(stderr,
                 "Vendaro: libcurl's wake-up pair could not be made close-on-exec; a program started now may "
                 "hold it\n");
  return multi;
}

}  // namespace vendaro::pairing
