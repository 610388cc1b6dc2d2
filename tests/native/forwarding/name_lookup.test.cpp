// Looking up the main PC's name counts inside the connection's time limit,
// also when the name server never answers (the system's lookup cannot be
// interrupted; the connection stops waiting for it).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "forwarding/station.h"
#include "pairing/connect_pinned.h"
#include "support/http_client.h"
#include "support/main_pc_stand_in.h"
#include "support/slow_build.h"
#include "support/test_certs.h"
#include "support/tls_server.h"

namespace vendaro::pairing {
namespace {

using namespace std::chrono_literals;

// UDP 127.0.0.1:53 of this test's namespace, where its resolver
// configuration sends every query: it takes them and never answers.
class SilentNameServer {
 public:
  SilentNameServer() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~SilentNameServer() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool bound() const { return bound_; }
  // A query came (and is left unread).
  bool asked() const {
    pollfd waiting{fd_, POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 1;
  }

 private:
  int fd_;
  bool bound_ = false;
};

TEST(NameLookup, ANameServerThatNeverAnswersFailsWithinTheConnectLimit) {
  SilentNameServer name_server;
  ASSERT_TRUE(name_server.bound());
  boost::asio::io_context io;
  const auto started = std::chrono::steady_clock::now();
  auto result = boost::asio::co_spawn(
      io, connect_pinned("mainpc.example", 7443, make_pinned_config(std::string(64, 'a')), {500ms, 500ms}),
      boost::asio::use_future);
  // The answer is awaited on a thread of its own, so a context held up by
  // the lookup would show as a late answer.
  std::thread runner([&io] { io.run(); });
  const bool answered = result.wait_for(10s) == std::future_status::ready;
  const auto elapsed = std::chrono::steady_clock::now() - started;
  runner.join();
  ASSERT_TRUE(answered);
  EXPECT_LT(elapsed, 2500ms);  // the name server's own time-out is 3 s
  const auto outcome = result.get();
  ASSERT_TRUE(std::holds_alternative<ConnectFailure>(outcome));
  const auto& failure = std::get<ConnectFailure>(outcome);
  EXPECT_EQ(failure.stage, ConnectFailure::Stage::connect);
  EXPECT_TRUE(failure.timed_out);
  EXPECT_EQ(failure.text, "no answer");
}

// One context with one thread, as each relay worker has: a lookup whose
// name server never answers must not hold the lookups that come after it.
TEST(NameLookup, ALookupThatHangsDoesNotHoldTheOthers) {
  SilentNameServer name_server;
  ASSERT_TRUE(name_server.bound());
  const auto cert = test::make_cert();
  test::TlsTestServer main_pc(cert);
  boost::asio::io_context io;
  // Timed from when it is asked for: a context held up before the probe
  // even starts counts too.
  const auto probe = [&](std::string host, std::uint16_t port, std::chrono::milliseconds limit) {
    return boost::asio::co_spawn(
        io,
        [](std::string host, std::uint16_t port, std::chrono::milliseconds limit, std::string fingerprint,
           std::chrono::steady_clock::time_point asked)
            -> boost::asio::awaitable<std::pair<bool, std::chrono::steady_clock::duration>> {
          auto result = co_await connect_pinned(host, port, make_pinned_config(fingerprint), {limit, limit});
          co_return std::pair{std::holds_alternative<std::unique_ptr<PinnedTlsStream>>(result),
                              std::chrono::steady_clock::now() - asked};
        }(std::move(host), port, limit, cert.fingerprint, std::chrono::steady_clock::now()),
        boost::asio::use_future);
  };
  using Answer = std::future<std::pair<bool, std::chrono::steady_clock::duration>>;
  const auto run_named = [&](std::vector<Answer>& named) {
    // "localhost" comes from /etc/hosts at once, without a name server.
    for (int i = 0; i < 10; ++i) named.push_back(probe("localhost", main_pc.port(), 30000ms));
  };
  const auto slowest = [](std::vector<Answer>& named) {
    std::chrono::steady_clock::duration longest{};
    for (auto& answer : named) {
      if (answer.wait_for(60s) != std::future_status::ready) {
        ADD_FAILURE() << "no answer";
        return std::chrono::steady_clock::duration::max();
      }
      const auto [connected, took] = answer.get();
      EXPECT_TRUE(connected);
      longest = std::max(longest, took);
    }
    return longest;
  };
  // The same lookups alone first: what they take on this machine now.
  std::vector<Answer> alone;
  run_named(alone);
  std::thread first_runner([&io] { io.run(); });
  const auto alone_took = slowest(alone);
  first_runner.join();
  io.restart();
  // A held context would keep them waiting for the silent one's limit.
  const auto bound = 3 * alone_took + 500ms;
  auto silent = probe("mainpc.example", 7443,
                      std::chrono::duration_cast<std::chrono::milliseconds>(bound) + 2000ms);
  std::vector<Answer> named;
  run_named(named);
  std::thread runner([&io] { io.run(); });
  EXPECT_LT(slowest(named), bound);
  EXPECT_FALSE(silent.get().first);
  runner.join();
}

// Lookups given up at their limit while their name server stays silent
// leave room for the next: a name from the hosts file is looked up at once
// after 40 of them.
TEST(NameLookup, SilentLookupsGivenUpLeaveRoomForTheNext) {
  SilentNameServer name_server;
  ASSERT_TRUE(name_server.bound());
  const auto cert = test::make_cert();
  test::TlsTestServer main_pc(cert);
  const auto limit = test::stretched(300ms);
  boost::asio::io_context io;
  int given_up = 0;
  for (int i = 0; i < 40; ++i) {
    boost::asio::co_spawn(
        io, connect_pinned("silent-" + std::to_string(i) + ".test", 7443, make_pinned_config(cert.fingerprint), {limit, limit}),
        [&given_up](std::exception_ptr, ConnectResult result) {
          given_up += std::holds_alternative<ConnectFailure>(result) ? 1 : 0;
        });
  }
  io.run();
  ASSERT_EQ(given_up, 40);
  io.restart();
  const auto started = std::chrono::steady_clock::now();
  auto named = boost::asio::co_spawn(io, connect_pinned("localhost", main_pc.port(), make_pinned_config(cert.fingerprint)),
                                     boost::asio::use_future);
  io.run();
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<PinnedTlsStream>>(named.get()));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
}

// The longest of `/kesta/status` polls, one after another on fresh
// connections (so on each relay worker in turn), for `span`.
std::chrono::steady_clock::duration slowest_status_poll(std::uint16_t port, std::chrono::milliseconds span) {
  std::chrono::steady_clock::duration slowest{};
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(test::http_request(port, boost::beast::http::verb::get, "/kesta/status").result_int(), 200u);
    slowest = std::max(slowest, std::chrono::steady_clock::now() - started);
    std::this_thread::sleep_for(20ms);
  }
  return slowest;
}

// The first paired address is a name whose lookup never ends within the
// connect limit (the name server here takes the query and stays silent
// until the resolver gives up, after 3 s): the request goes to the second
// address within the limit, and no relay worker waits for the lookup, also
// when the caller leaves during it.
TEST(NameLookup, ASilentNameServerHoldsNoRelayWorker) {
  const auto cert = test::make_cert();
  test::MainPcStandIn main_pc(cert, [](const test::ServedRequest& r) { return test::ServedAnswer{.body = r.target}; },
                              "127.0.0.3");
  const auto connect_limit = test::stretched(300ms);
  for (const bool caller_leaves : {false, true}) {
    SCOPED_TRACE(caller_leaves ? "the caller leaves" : "the caller waits");
    SilentNameServer name_server;
    ASSERT_TRUE(name_server.bound());
    test::Station station;
    station.install(test::pairing_for(cert, {"slow.test", "127.0.0.3"}, main_pc.port()), false, {connect_limit});
    const auto port = station.relay.port();
    auto forwarded = std::async(std::launch::async, [&] {
      const auto started = std::chrono::steady_clock::now();
      if (caller_leaves) {
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket socket(io);
        socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
        const std::string request = "GET /api/v1/left HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
        boost::asio::write(socket, boost::asio::buffer(request));
        std::this_thread::sleep_for(connect_limit / 3);
        return std::pair{0u, std::chrono::steady_clock::now() - started};
      }
      const auto res = test::http_request(port, boost::beast::http::verb::get, "/api/v1/tables");
      return std::pair{res.result_int(), std::chrono::steady_clock::now() - started};
    });
    // Beyond the resolver's own 3 s, which a worker waiting for the lookup
    // would show.
    const auto slowest = slowest_status_poll(port, 3500ms);
    const auto [status, took] = forwarded.get();
    EXPECT_LT(slowest, test::stretched(500ms));
    EXPECT_TRUE(name_server.asked());
    if (!caller_leaves) {
      EXPECT_EQ(status, 200u);
      EXPECT_LT(took, connect_limit + 1s);
    }
  }
}

}  // namespace
}  // namespace vendaro::pairing
