#pragma once
// A stand-in for the main PC's HTTPS server on a chosen address and port.
// It keeps connections alive and answers through a handler; several on one
// port at different loopback addresses make a main PC with several
// addresses. Bodies of any size are read.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/test_certs.h"
#include "support/tls_server.h"

namespace vendaro::test {

class MainPcStandIn {
 public:
  using Handler = TlsTestServer::Handler;
  // Throws std::runtime_error when address:port cannot be bound.
  MainPcStandIn(TestCert cert, Handler handler, std::string address = "127.0.0.1", std::uint16_t port = 0);
  ~MainPcStandIn();
  MainPcStandIn(const MainPcStandIn&) = delete;
  MainPcStandIn& operator=(const MainPcStandIn&) = delete;

  std::uint16_t port() const { return port_; }
  const std::string& address() const { return address_; }
  std::vector<ServedRequest> requests() const;
  int connections() const { return connections_; }
  int handshakes() const { return handshakes_; }

 private:
  void accept_loop();
  void serve(int fd);

  TestCert cert_;
  Handler handler_;
  std::string address_;
  void* ctx_ = nullptr;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> handshakes_{0};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<int> open_fds_;
  std::vector<ServedRequest> requests_;
};

// A TCP port that is free on each of the addresses right now.
std::uint16_t common_free_port(const std::vector<std::string>& addresses);

// Binds address:port and listens with an accept queue of length 0, then
// fills the queue: further connects get no answer (a connect time-out).
class UnansweredListener {
 public:
  UnansweredListener(const std::string& address, std::uint16_t port);
  ~UnansweredListener();

 private:
  int listen_fd_ = -1;
  std::vector<int> fillers_;
};

}  // namespace vendaro::test
