#pragma once
// The sockets of one lane's transfers, watched in an epoll set of the lane's
// own that the lane's context waits on.
//
// libcurl owns its sockets. It closes most through on_close, but a connect it
// gives up (a time-out, a cancelled transfer) it closes behind our back and
// only then reports the socket removed, and the kernel hands that number to
// the next socket at once, maybe one of the relay's own. So nothing here
// touches a number libcurl may have let go of: a socket is armed only while
// libcurl says it wants it, "removed" costs no system call, and the kernel
// drops a closed socket from the set by itself. Each arm is one-shot and
// level-triggered: it reports data already waiting, and a pooled connection
// that nobody wants reports at most once.
#include <curl/curl.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <cstdint>
#include <span>
#include <unordered_map>

namespace vendaro::pairing {

// Touched only on the lane's thread (libcurl calls back from there).
class SocketWatches {
 public:
  // Throws boost::system::system_error when the set cannot be made.
  explicit SocketWatches(boost::asio::io_context& context);
  SocketWatches(const SocketWatches&) = delete;
  SocketWatches& operator=(const SocketWatches&) = delete;

  // CURLOPT_OPENSOCKETFUNCTION and CURLOPT_CLOSESOCKETFUNCTION.
  static curl_socket_t on_open(void* self, curlsocktype, curl_sockaddr* address);
  static int on_close(void* self, curl_socket_t fd);

  // What libcurl wants of `fd` (CURLMOPT_SOCKETFUNCTION's `what`); false when
  // it cannot be watched.
  bool want(curl_socket_t fd, int what);

  struct Ready {
    curl_socket_t fd;
    int select;  // CURL_CSELECT_IN / _OUT / _ERR
    std::uint32_t opened;
  };
  // Reads what became ready into `room` (each such arm is spent); the count.
  // `full`: the room was filled, and more may be ready.
  std::size_t read_ready(std::span<Ready> room, bool& full);
  // Whether libcurl still wants this socket, after what it did since.
  bool still_wanted(const Ready& ready) const;
  // Arms again a socket libcurl still wants after acting on its readiness.
  void rearm(curl_socket_t fd);

  // Readable while something is ready.
  boost::asio::posix::stream_descriptor& readiness() { return set_; }

 private:
  struct Entry {
    int wanted = 0;           // CURL_POLL_IN / CURL_POLL_OUT bits
    bool registered = false;  // in the set under this number (as far as we know)
    bool armed = false;
    std::uint32_t opened = 0;  // which socket under this number
  };
  bool arm(curl_socket_t fd, Entry& entry);

  boost::asio::posix::stream_descriptor set_;
  std::unordered_map<curl_socket_t, Entry> entries_;
  std::uint32_t opened_count_ = 0;
};

// Held on the stack around every call into libcurl that may make a socket
// pair: each pair made on this thread meanwhile is close-on-exec from the
// moment it exists. Nests.
class InsideLibcurl {
 public:
  InsideLibcurl();
  ~InsideLibcurl();
  InsideLibcurl(const InsideLibcurl&) = delete;
  InsideLibcurl& operator=(const InsideLibcurl&) = delete;
  void note_pair_made();
  int pairs_made() const { return pairs_made_; }

 private:
  InsideLibcurl* outer_;
  int pairs_made_ = 0;
};

// A multi handle whose wake-up socket pair (libcurl makes one for each, and
// this libcurl without close-on-exec) is close-on-exec from the moment it
// exists, so a child started by another thread (the webview's helpers, a
// print helper) never holds it. No other descriptor is touched. When the
// pair cannot be seen being made (a libcurl that makes it otherwise), that
// is logged. Null when libcurl cannot make the handle. `make` is how the
// handle is made (tests stand in other libcurls).
CURLM* make_private_multi(CURLM* (*make)() = &curl_multi_init);

}  // namespace vendaro::pairing
