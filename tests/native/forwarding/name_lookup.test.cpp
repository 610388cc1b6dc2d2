// Looking up the main PC's name counts inside the connection's time limit,
// also when the name server never answers (the system's lookup cannot be
// interrupted; the connection stops waiting for it).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "pairing/connect_pinned.h"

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
  // The abandoned lookup keeps the context busy until the system gives up
  // on it (3 s), so the answer is awaited on a thread of its own.
  std::thread runner([&io] { io.run(); });
  const bool answered = result.wait_for(2500ms) == std::future_status::ready;
  const auto elapsed = std::chrono::steady_clock::now() - started;
  runner.join();
  ASSERT_TRUE(answered);
  EXPECT_LT(elapsed, 2s);
  const auto outcome = result.get();
  ASSERT_TRUE(std::holds_alternative<ConnectFailure>(outcome));
  const auto& failure = std::get<ConnectFailure>(outcome);
  EXPECT_EQ(failure.stage, ConnectFailure::Stage::connect);
  EXPECT_TRUE(failure.timed_out);
  EXPECT_EQ(failure.text, "no answer");
}

}  // namespace
}  // namespace vendaro::pairing
