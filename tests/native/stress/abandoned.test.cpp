// Callers that go away in the middle of forwarded requests and relayed event
// sockets, from several threads at once. The relay must keep serving every
// caller that stays, send nothing twice, and under ThreadSanitizer no access
// may race.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pairing/main_pc_client.h"
#include "pairing/paired_main_pc.h"
#include "support/http_client.h"
#include "support/main_pc_stand_in.h"
#include "support/raw_callers.h"
#include "support/relay_fixture.h"
#include "support/run_async.h"
#include "support/slow_build.h"
#include "support/temp_dir.h"
#include "support/test_certs.h"
#include "support/ws_fixtures.h"

namespace {

using namespace vendaro;
using namespace std::chrono_literals;
using test::connect_to;
using test::read_status;
using test::send_all;

// One masked text frame from a client.
std::string client_text_frame(const std::string& text) {
  std::string frame;
  frame += static_cast<char>(0x81);
  frame += static_cast<char>(0x80 | text.size());
  const char mask[4] = {1, 2, 3, 4};
  frame.append(mask, 4);
  for (std::size_t i = 0; i < text.size(); ++i) frame += static_cast<char>(text[i] ^ mask[i % 4]);
  return frame;
}

class AbandonedRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    relay::RelayOptions options;
    options.rescan.adapters = [] { return std::vector<platform::AdapterAddress>{}; };
    // Sockets dropped in bursts outnumber the event socket cap while they
    // close (slowly under ThreadSanitizer); the cap is not what is tested.
    options.server_limits.event_sockets = 1000;
    relay_ = std::make_unique<test::RunningRelay>(dir_.path(), options);
  }

  void pair_with(std::uint16_t port) { test::pair_relay(*relay_, cert_, port); }

  test::TestCert cert_ = test::make_cert();
  test::TempDir dir_;
  std::unique_ptr<test::RunningRelay> relay_;
};

TEST_F(AbandonedRequests, RelayKeepsServingWhenCallersLeaveMidRequest) {
  // Answers after a short random pause, so callers leave at every stage.
  test::MainPcStandIn main_pc(cert_, [](const test::ServedRequest& r) {
    thread_local std::minstd_rand rng{std::random_device{}()};
    test::ServedAnswer a;
    a.delay = std::chrono::milliseconds(rng() % 4);
    a.headers = {{"Content-Type", "application/json"}};
    a.body = R"({"ok":true,"size":)" + std::to_string(r.body.size()) + "}";
    return a;
  });
  pair_with(main_pc.port());
  const auto port = relay_->port();

  constexpr int kClients = 6;
  constexpr int kEach = 200;
  std::atomic<int> stayed{0}, answered{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      std::minstd_rand rng(static_cast<unsigned>(c) * 7919u + 1);
      for (int i = 0; i < kEach; ++i) {
        const int fd = connect_to(port);
        if (fd < 0) continue;
        const bool post = rng() % 2 == 0;
        std::string request = std::string(post ? "POST" : "GET") + " /api/v1/orders?c=" + std::to_string(c) +
                              "&n=" + std::to_string(i) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nAuthorization: Bearer s\r\n";
        if (post) request += "Content-Type: application/json\r\nContent-Length: 11\r\n\r\n{\"a\":\"bcd\"}";
        else request += "\r\n";
        send_all(fd, request);
        switch (rng() % 3) {
          case 0:  // waits for the answer
            ++stayed;
            if (read_status(fd, 5s) == 200) ++answered;
            break;
          case 1:  // half-closes at a random moment, then leaves
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 4000));
            ::shutdown(fd, SHUT_WR);
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000));
            break;
          default:  // leaves without a word
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 4000));
            break;
        }
        ::close(fd);
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_GT(stayed.load(), 0);
  EXPECT_EQ(answered.load(), stayed.load());
  // Every request reached the main PC at most once; those that stayed, once.
  std::map<std::string, int> sent;
  for (const auto& r : main_pc.requests()) ++sent[r.target];
  EXPECT_GE(static_cast<int>(sent.size()), stayed.load());
  for (const auto& [target, times] : sent) EXPECT_EQ(times, 1) << target;

  // Still serving, with the pairing intact.
  const auto after = test::http_request(port, boost::beast::http::verb::get, "/api/v1/menu");
  EXPECT_EQ(after.result_int(), 200u);
  EXPECT_EQ(after.body(), R"({"ok":true,"size":0})");
}

TEST_F(AbandonedRequests, RelayKeepsServingWhenEventSocketsAreDropped) {
  test::WssServerOptions echo;
  echo.echo = true;
  test::WssTestServer server(cert_, echo);
  pair_with(server.port());
  const auto port = relay_->port();

  constexpr int kClients = 4;
  constexpr int kEach = 40;
  std::atomic<int> upgraded{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      std::minstd_rand rng(static_cast<unsigned>(c) * 104729u + 3);
      for (int i = 0; i < kEach; ++i) {
        const int fd = connect_to(port);
        if (fd < 0) continue;
        send_all(fd, "GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                         "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                         "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
        // Every fourth waits for the relay's answer first.
        if (i % 4 == 0 && read_status(fd, 5s) == 101) ++upgraded;
        // Messages go out before, during and after the upstream connects.
        const int messages = static_cast<int>(rng() % 20);
        for (int m = 0; m < messages; ++m) {
          send_all(fd, client_text_frame("message " + std::to_string(m)));
          if (rng() % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
        }
        if (rng() % 2 == 0) ::shutdown(fd, SHUT_WR);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 5000));
        ::close(fd);
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(upgraded.load(), kClients * kEach / 4);  // taken, not refused at the door

  test::BrowserSocket socket(port);
  ASSERT_TRUE(socket.open());
  socket.peer().send_text("still relaying");
  const auto echoed = socket.log().wait_messages(1, test::stretched(10s));
  std::string seen;
  for (const auto& event : socket.log().wait(0, 0s))
    seen += " [" + std::to_string(static_cast<int>(event.kind)) + " " + event.data + "]";
  ASSERT_EQ(echoed.size(), 1u) << "the browser's end got (kind, data):" << seen;
  EXPECT_EQ(echoed[0], "still relaying");
}

}  // namespace
