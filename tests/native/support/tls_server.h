#pragma once
// Real servers on 127.0.0.1 (port 0) for tests of the main-PC trust: a TLS
// server with a chosen certificate that speaks a little HTTP/1.1, a server
// that accepts and never answers, a listener whose queue is full (connects
// time out) and a port that refuses.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_certs.h"

namespace vendaro::test {

// Stops a thread-per-connection test server: waits for its accept loop to
// see `stopping`, wakes every open connection (negative entries are closed
// ones) and waits for their threads. The descriptors stay open.
void stop_connection_threads(std::atomic<bool>& stopping, std::thread& acceptor, std::mutex& mutex,
                             const std::vector<int>& fds, std::vector<std::thread>& workers);

struct ServedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent
  std::string body;
  std::string header(const std::string& name) const;  // first, case-insensitive
  int header_count(const std::string& name) const;
};

struct ServedAnswer {
  unsigned status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds delay{0};  // before the head is sent
  bool close_without_answer = false;
  // Sends the head with this Content-Length and only part of the body.
  bool cut_body = false;
  // Sends these bytes in place of the answer, then closes.
  std::string raw = {};
  // After `raw`, keeps the connection open until the client closes it.
  bool hold_open = false;
};

struct TlsServerOptions {
  int min_version = 0;  // 0: OpenSSL's default
  int max_version = 0;
  // Security level 0 and every cipher: lets a TLS 1.1 server start.
  bool legacy = false;
};

// What a client offered in its ClientHello (raw extension bodies).
struct ClientHelloSeen {
  std::string ciphers;              // two bytes per suite, in order
  std::string supported_groups;     // extension 10
  std::string signature_algorithms; // extension 13
  bool alpn = false;                // extension 16 present
  bool server_name = false;         // extension 0 present
};

class TlsTestServer {
 public:
  using Handler = std::function<ServedAnswer(const ServedRequest&)>;
  explicit TlsTestServer(TestCert cert, Handler handler = {}, TlsServerOptions options = {});
  ~TlsTestServer();
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::vector<ServedRequest> requests() const;
  int handshakes() const { return handshakes_; }
  int connections() const { return connections_; }
  int open_connections() const;
  ClientHelloSeen last_client_hello() const;
  void note_client_hello(ClientHelloSeen seen);

 private:
  void accept_loop();
  void serve(int fd);

  TestCert cert_;
  Handler handler_;
  void* ctx_ = nullptr;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> handshakes_{0};
  std::atomic<int> connections_{0};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<int> open_fds_;
  std::vector<ServedRequest> requests_;
  ClientHelloSeen hello_;
};

// Accepts TCP connections and never says a word.
class SilentServer {
 public:
  // On ::1 instead of 127.0.0.1 when `ipv6`.
  explicit SilentServer(bool ipv6 = false);
  ~SilentServer();
  std::uint16_t port() const { return port_; }

 private:
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<int> accepted_;
};

// A listener with a full accept queue: further connects get no answer.
class FullBacklogListener {
 public:
  FullBacklogListener();
  ~FullBacklogListener();
  std::uint16_t port() const { return port_; }

 private:
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::vector<int> fillers_;
};

// A TCP relay to `upstream_port` that swaps the bytes `from` for `to` in what
// a TLS 1.2 server sends. `from` must be the certificate in the server's
// Certificate message; when the lengths differ, the lengths around it are
// mended. Shows one certificate while the server signs with the key of
// another, or shows certificate bytes that are not in DER form.
class CertSwapProxy {
 public:
  CertSwapProxy(std::uint16_t upstream_port, std::string from, std::string to);
  ~CertSwapProxy();
  std::uint16_t port() const { return port_; }
  bool swapped() const { return swapped_; }

 private:
  void relay(int client);
  std::uint16_t upstream_port_;
  std::string from_, to_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> swapped_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<int> fds_;
};

// An HTTP proxy that only tunnels (CONNECT), recording each target.
class ConnectProxy {
 public:
  ConnectProxy();
  ~ConnectProxy();
  std::uint16_t port() const { return port_; }
  std::vector<std::string> targets() const;

 private:
  void tunnel(int client);
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<int> fds_;
  std::vector<std::string> targets_;
};

// A loopback port with nothing listening.
std::uint16_t refused_port();

}  // namespace vendaro::test
