#pragma once
// The sockets of one lane's transfers, and the reactor's watches on them.
//
// libcurl opens every connection's socket through on_open and closes most
// through on_close, but a connect it gives up (a time-out, a cancelled
// transfer) it closes behind our back and then only reports the socket as
// removed. The kernel hands that number to the next socket at once, maybe one
// of the relay's own. So the reactor never watches libcurl's descriptor: each
// watch waits on a duplicate that it owns, made for one socket and checked to
// be that socket before it is used again, and ending a watch can only ever
// touch its own duplicate.
#include <curl/curl.h>
#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <memory>
#include <unordered_map>

namespace vendaro::pairing {

struct SocketWatch {
  SocketWatch(boost::asio::io_context& context, curl_socket_t fd) : copy(context), fd(fd) {}
  boost::asio::posix::stream_descriptor copy;  // what the reactor waits on
  curl_socket_t fd;                            // libcurl's number for it
  dev_t device = 0;                            // which socket it is
  ino_t inode = 0;
  int wanted = 0;  // CURL_POLL_IN / CURL_POLL_OUT bits
  bool reading = false, writing = false, ended = false;
};

// Touched only on the lane's thread (libcurl calls back from there).
class SocketWatches {
 public:
  explicit SocketWatches(boost::asio::io_context& context) : context_(context) {}
  ~SocketWatches() { end_all(); }
  SocketWatches(const SocketWatches&) = delete;
  SocketWatches& operator=(const SocketWatches&) = delete;

  // CURLOPT_OPENSOCKETFUNCTION and CURLOPT_CLOSESOCKETFUNCTION.
  static curl_socket_t on_open(void* self, curlsocktype, curl_sockaddr* address);
  static int on_close(void* self, curl_socket_t fd);

  // Takes libcurl's wish for `fd` (CURLMOPT_SOCKETFUNCTION's `what`) and
  // returns the watch to arm, or null when nothing is to be watched.
  std::shared_ptr<SocketWatch> want(curl_socket_t fd, int what);

  // Ends every watch; libcurl's sockets stay libcurl's.
  void end_all();

 private:
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
  };
  std::shared_ptr<SocketWatch> watch_for(curl_socket_t fd);
  // A connection libcurl opened here and still holds under this number.
  bool kept_connection(const SocketWatch& watch) const;
  void end(curl_socket_t fd);

  boost::asio::io_context& context_;
  std::unordered_map<curl_socket_t, std::shared_ptr<SocketWatch>> watches_;
  // Sockets opened through on_open and not yet closed through on_close.
  std::unordered_map<curl_socket_t, Identity> opened_;
};

}  // namespace vendaro::pairing
