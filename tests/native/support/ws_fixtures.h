#pragma once
// WebSocket ends for event-socket tests: a WSS server standing in for the
// main PC (Beast over TLS with a generated certificate, on any 127.0.0.x
// address and port) and a browser-like client (masking, Origin, automatic
// pong and close replies) that records what it receives.
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/test_certs.h"
#include "support/tls_server.h"

namespace vendaro::test {

struct WsEvent {
  enum class Kind { text, binary, ping, pong, close, ended };
  Kind kind;
  std::string data;      // payload; for close the reason, for ended the error text
  int close_code = -1;   // close only: -1 when the frame carried no status code
  std::chrono::steady_clock::time_point at;
};

// What one end has received so far, in order; waits from the test thread.
class WsEventLog {
 public:
  void add(WsEvent event);
  std::vector<WsEvent> events() const;
  // Waits until `n` events (or the end) arrived or the time ran out.
  std::vector<WsEvent> wait(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // The close or ended event, waiting for it.
  std::optional<WsEvent> wait_end(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Only text and binary payloads, waiting for `n` of them.
  std::vector<std::string> wait_messages(std::size_t n,
                                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<WsEvent> events_;
};

class WsPeerImpl;
class WsLoop;

// One open WebSocket (either end); calls block until the frame is written.
class WsPeer {
 public:
  explicit WsPeer(std::shared_ptr<WsPeerImpl> impl) : impl_(std::move(impl)) {}
  void send_text(const std::string& text);
  // frame_size 0 sends the message as one frame.
  void send_binary(const std::string& bytes, std::size_t frame_size = 0);
  void ping(const std::string& payload);
  void close(int code, const std::string& reason);
  // Closes the TCP connection without a close frame.
  void drop();
  const WsEventLog& log() const;

 private:
  std::shared_ptr<WsPeerImpl> impl_;
};

struct WssServerOptions {
  std::string address = "127.0.0.1";
  std::uint16_t port = 0;  // 0: any free port
  // Answer the upgrade with this status (and body) instead of 101.
  unsigned refuse_status = 0;
  std::string refuse_body;
  // Wait this long before answering the upgrade.
  std::chrono::milliseconds handshake_delay{0};
  // Names a subprotocol in the 101 although none was offered.
  bool answer_subprotocol = false;
  // Sends every message straight back and records nothing (benchmarks).
  bool echo = false;
};

class WssTestServer {
 public:
  explicit WssTestServer(TestCert cert, WssServerOptions options = {});
  ~WssTestServer();
  WssTestServer(const WssTestServer&) = delete;
  WssTestServer& operator=(const WssTestServer&) = delete;

  std::uint16_t port() const { return port_; }
  // TCP connections accepted, by time.
  std::vector<std::chrono::steady_clock::time_point> accepted() const;
  // Upgrade requests read (after TLS), header names as sent.
  std::vector<ServedRequest> upgrade_requests() const;
  // The next WebSocket opened on this server, in order of opening.
  std::shared_ptr<WsPeer> next_peer(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 public:
  struct State;

 private:
  std::shared_ptr<State> state_;
  std::unique_ptr<WsLoop> loop_;
  std::uint16_t port_ = 0;
};

// A plain TCP listener on a chosen address that accepts, notes the time and
// closes at once (a TLS attempt there fails quickly).
class ClosingListener {
 public:
  ClosingListener(const std::string& address, std::uint16_t port);
  ~ClosingListener();
  std::uint16_t port() const { return port_; }
  std::vector<std::chrono::steady_clock::time_point> accepted() const;

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::chrono::steady_clock::time_point> accepted_;
  std::thread thread_;
};

struct BrowserHandshake {
  unsigned status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string header(const std::string& name) const;
  bool has(const std::string& name) const;
};

// The interface's side: ws://127.0.0.1:<port><target> with Origin app://main.
class BrowserSocket {
 public:
  BrowserSocket(std::uint16_t port, const std::string& target = "/api/v1/events",
                std::vector<std::pair<std::string, std::string>> extra_headers = {{"Origin", "app://main"}});
  ~BrowserSocket();
  BrowserSocket(const BrowserSocket&) = delete;
  BrowserSocket& operator=(const BrowserSocket&) = delete;

  const BrowserHandshake& handshake() const { return handshake_; }
  bool open() const { return peer_ != nullptr; }
  std::chrono::steady_clock::time_point opened_at() const { return opened_at_; }
  WsPeer& peer() { return *peer_; }
  const WsEventLog& log() const { return peer_->log(); }

 private:
  std::unique_ptr<WsLoop> loop_;
  BrowserHandshake handshake_;
  std::shared_ptr<WsPeer> peer_;
  std::chrono::steady_clock::time_point opened_at_;
};

// Finds a port free on every given loopback address at once.
std::uint16_t port_free_on_all(const std::vector<std::string>& addresses);

}  // namespace vendaro::test
