/*
 * Tests whether something accepts TCP connections on a loopback port, within a time limit. Each
 * platform has its own version with the same course: start a non-blocking connect, wait for the
 * socket to settle, then ask for its error state. Any failure on the way, a timeout included,
 * counts as not answering.
 */
#include <chrono>
#include <cstdint>

#include "app/main_pc_role/server_launcher.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vendaro::app {

#ifdef _WIN32

bool probe_server(std::uint16_t port, std::chrono::milliseconds limit) {
  // Winsock must be started before any socket call. The static runs this once per process, even if
  // two threads arrive together, and a failure is remembered, not retried.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return false;
  // Without inheritance, a child process started meanwhile cannot hold the socket open.
  SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return false;
  u_long non_blocking = 1;
  ioctlsocket(s, FIONBIO, &non_blocking);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = false;
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    connected = true;
  } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    // Winsock reports a refused connect in the exception set; watching it ends the wait at once
    // instead of at the limit.
    FD_SET(s, &failed);
    // Whole seconds and the rest in microseconds: 300 ms gives 0 and 300000, 1500 ms gives 1 and
    // 500000.
    timeval timeout{static_cast<long>(limit.count() / 1000),
                    static_cast<long>((limit.count() % 1000) * 1000)};
    if (select(0, nullptr, &writable, &failed, &timeout) > 0 && FD_ISSET(s, &writable)) {
      int error = 0;
      int length = sizeof error;
      connected = getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 &&
                  error == 0;
    }
  }
  closesocket(s);
  return connected;
}

#else

bool probe_server(std::uint16_t port, std::chrono::milliseconds limit) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    connected = true;
  } else if (errno == EINPROGRESS) {
    // A fixed deadline, so that waits restarted after a signal do not add up to more than the
    // limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // A negative timeout would make poll wait without end.
      if (left.count() < 0) left = std::chrono::milliseconds(0);
      pollfd p{fd, POLLOUT, 0};
      int ready = ::poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready > 0) {
        // poll also wakes for a refused connection, so readiness alone proves nothing; SO_ERROR is
        // 0 only if the connect succeeded.
        int error = 0;
        socklen_t length = sizeof error;
        connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
      }
      break;
    }
  }
  ::close(fd);
  return connected;
}

#endif

}  // namespace vendaro::app
