// Looking up the main PC's name counts inside the connection's time limit,
// also when the name server never answers (the system's lookup cannot be
// interrupted; the connection stops waiting for it).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "pairing/connect_pinned.h"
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

}  // namespace
}  // namespace vendaro::pairing
