// Callers that hold the relay on purpose or by their numbers: bodies that
// trickle or never come, storms of connections past the cap, event sockets
// under a low descriptor limit. A normal request must still be answered at
// once, and every caller that stays must get the main PC's answer.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "relay/http/open_connections.h"
#include "support/descriptor_limit.h"
#include "support/eventually.h"
#include "support/main_pc_stand_in.h"
#include "support/raw_callers.h"
#include "support/relay_fixture.h"
#include "support/slow_build.h"
#include "support/temp_dir.h"
#include "support/test_certs.h"
#include "support/ws_fixtures.h"

namespace {

using namespace vendaro;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Answers with the target, or with the body's size when there is a body.
test::MainPcStandIn::Handler echo(std::chrono::milliseconds max_delay = 0ms) {
  return [max_delay](const test::ServedRequest& r) {
    thread_local std::minstd_rand rng{std::random_device{}()};
    test::ServedAnswer a;
    if (max_delay > 0ms) a.delay = std::chrono::milliseconds(rng() % (max_delay.count() + 1));
    a.body = r.body.empty() ? r.target : std::to_string(r.body.size());
    return a;
  };
}

// What came back for the request within the limit (the connection is closed
// after the answer).
std::string exchange_within(std::uint16_t port, const std::string& request, std::chrono::milliseconds limit) {
  const auto give_up = Clock::now() + limit;
  const int fd = test::connect_to(port);
  if (fd < 0) return {};
  test::send_all(fd, request);
  std::string got;
  for (auto now = Clock::now(); now < give_up; now = Clock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(give_up - now);
    timeval tv{static_cast<time_t>(left.count() / 1'000'000), static_cast<suseconds_t>(left.count() % 1'000'000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[4096];
    const auto n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return got;
}

// Keeps every worker thread of the relay in a job of the test's until let
// go: whatever is queued for them meanwhile runs late, after it.
class WorkerHold {
 public:
  explicit WorkerHold(const std::vector<boost::asio::io_context*>& workers) : count_(workers.size()) {
    for (auto* worker : workers)
      boost::asio::post(*worker, [shared = shared_] {
        ++shared->inside;
        shared->let_go.wait();
        ++shared->left;
      });
  }
  ~WorkerHold() {
    release();
    test::eventually([&] { return shared_->left == count_; }, 60s);
  }
  WorkerHold(const WorkerHold&) = delete;
  WorkerHold& operator=(const WorkerHold&) = delete;

  // Every worker is in the job.
  bool held() const {
    return test::eventually([&] { return shared_->inside == count_; }, test::stretched(20s));
  }
  void release() {
    if (!released_) shared_->release.set_value();
    released_ = true;
  }

 private:
  struct Shared {
    std::promise<void> release;
    std::shared_future<void> let_go = release.get_future().share();
    std::atomic<std::size_t> inside{0}, left{0};
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  const std::size_t count_;
  bool released_ = false;
};

// Connections the kernel holds for the listening socket on `port` that the
// relay has not accepted yet (its accept queue); -1 when there is none.
int waiting_to_be_accepted(std::uint16_t port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues;
    fields >> slot >> local >> remote >> state >> queues;
    if (state != "0A" || std::stoul(local.substr(local.find(':') + 1), nullptr, 16) != port) continue;
    return static_cast<int>(std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16));
  }
  return -1;
}

// What callers got, by status (0: nothing), for the failure messages.
class Statuses {
 public:
  void add(int status) { ++count_[static_cast<std::size_t>(std::clamp(status, 0, 599))]; }
  int operator[](int status) const { return count_[static_cast<std::size_t>(status)]; }
  std::string text() const {
    std::string seen = "statuses (0: none):";
    for (std::size_t status = 0; status < count_.size(); ++status)
      if (count_[status] > 0) seen += " " + std::to_string(status) + ": " + std::to_string(count_[status]);
    return seen;
  }

 private:
  std::array<std::atomic<int>, 600> count_{};
};

// A cap of 64 that the storms go past. Their callers send a whole request
// right after connecting, but 200 threads of a sanitizer build on a busy
// machine may take seconds to get from one to the other: the graces leave
// them that time, since what the storms check is that a request already
// sent is never closed for room.
relay::RelayOptions storm_options() {
  relay::RelayOptions options;
  options.server_limits.connections = 64;
  options.server_limits.stall_grace = 10s;
  options.server_limits.first_byte_grace = 10s;
  return options;
}

// Scores of TLS handshakes with the stand-in at once: on a starved machine
// (sanitizer builds side by side among busy loops) they outlast the
// product's 5 s connect limit, which is not what the storms are about.
pairing::MainPcClientLimits patient_connect() {
  pairing::MainPcClientLimits limits;
  limits.connect = 20s;
  return limits;
}

class RelayUnderPressure : public ::testing::Test {
 protected:
  ~RelayUnderPressure() override {
    for (int fd : callers_) ::close(fd);
  }

  void start(const relay::RelayOptions& options, std::uint16_t main_pc_port,
             const pairing::MainPcClientLimits& limits = {}) {
    auto with = options;
    with.rescan.adapters = [] { return std::vector<platform::AdapterAddress>{}; };
    relay_ = std::make_unique<test::RunningRelay>(dir_.path(), with);
    test::pair_relay(*relay_, cert_, main_pc_port, limits);
  }

  std::uint16_t port() const { return relay_->port(); }
  std::string host() const { return "Host: 127.0.0.1:" + std::to_string(port()) + "\r\n"; }

  // Callers that send `bytes` and then nothing more.
  void hold_with(int count, const std::string& bytes) {
    for (int i = 0; i < count; ++i) {
      const int fd = test::connect_to(port());
      ASSERT_GE(fd, 0);
      test::send_all(fd, bytes);
      callers_.push_back(fd);
    }
  }

  // A status request and (with a main PC that answers them) a forwarded one
  // are each answered within 1 s.
  void expect_normal_requests_answered(const std::string& when, bool forwarded_too = true) {
    const auto status =
        exchange_within(port(), "GET /kesta/status HTTP/1.1\r\n" + host() + "Connection: close\r\n\r\n", 1000ms);
    EXPECT_EQ(status.rfind("HTTP/1.1 200 ", 0), 0u) << when << ": " << status;
    EXPECT_NE(status.find("\"paired\":true"), std::string::npos) << when;
    if (!forwarded_too) return;
    const auto forwarded =
        exchange_within(port(), "GET /api/v1/menu HTTP/1.1\r\n" + host() + "Connection: close\r\n\r\n", 1000ms);
    EXPECT_EQ(forwarded.rfind("HTTP/1.1 200 ", 0), 0u) << when << ": " << forwarded;
    EXPECT_TRUE(forwarded.ends_with("\r\n\r\n/api/v1/menu")) << when << ": " << forwarded;
  }

  std::string upload_head(std::size_t length) const {
    return "POST /api/v1/upload HTTP/1.1\r\n" + host() + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
  }

  test::TestCert cert_ = test::make_cert();
  test::TempDir dir_;
  std::unique_ptr<test::RunningRelay> relay_;
  std::vector<int> callers_;
};

// Past the cap, with every connection reading a body that trickles: the one
// stalled the longest gives way, and a body that keeps below the minimum
// rate is answered 408 and closed.
TEST_F(RelayUnderPressure, TricklingBodiesDoNotStopTheRelay) {
  test::MainPcStandIn main_pc(cert_, echo());
  start({}, main_pc.port());
  hold_with(260, upload_head(60'000) + "x");
  std::this_thread::sleep_for(1500ms);  // every one of them stalls past a pause
  for (int round = 0; round < 3; ++round) expect_normal_requests_answered("round " + std::to_string(round));
  // The newest of them is left to its limit: 10 s plus 60,000 bytes at 256 KiB/s.
  EXPECT_EQ(test::read_status(callers_.back(), 20s), 408);
}

// Bodies that never come, most waiting for room in memory.
TEST_F(RelayUnderPressure, HeadsOfHugeBodiesThatNeverComeDoNotStopTheRelay) {
  test::MainPcStandIn main_pc(cert_, echo());
  start({}, main_pc.port());
  hold_with(260, upload_head(26'000'000));
  std::this_thread::sleep_for(1500ms);
  for (int round = 0; round < 3; ++round) expect_normal_requests_answered("round " + std::to_string(round));
}

// Two large uploads hold most of the room and three more wait for it: a
// small body goes ahead, and the waiting ones are refused at their limit.
TEST_F(RelayUnderPressure, SmallBodiesDoNotWaitBehindLargeOnes) {
  test::MainPcStandIn main_pc(cert_, echo());
  relay::RelayOptions options;
  options.server_limits.body_room_wait = 2000ms;
  start(options, main_pc.port());
  constexpr std::size_t LARGE = 26'214'400;
  hold_with(2, upload_head(LARGE) + std::string(1024 * 1024, 'u'));
  hold_with(3, upload_head(LARGE));
  std::this_thread::sleep_for(300ms);
  const std::string small(100 * 1024, 's');
  const auto answer = exchange_within(port(), upload_head(small.size()) + small, 1000ms);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << answer;
  EXPECT_TRUE(answer.ends_with("\r\n\r\n102400")) << answer;
  EXPECT_EQ(test::read_status(callers_.back(), test::stretched(5000ms)), 503);
}

// Past the cap, a request waiting for room for its body (its client waits
// for "100 Continue" before sending it) may be closed to make room: the
// relay is what is busy, so it answers 503, never 408 as if the body were
// late.
TEST_F(RelayUnderPressure, ARequestWaitingForBodyRoomIsToldTheRelayIsBusy) {
  test::MainPcStandIn main_pc(cert_, echo());
  relay::RelayOptions options;
  options.server_limits.connections = 3;
  start(options, main_pc.port());
  constexpr std::size_t LARGE = 26'214'400;
  const std::string waiting_head = "POST /api/v1/upload HTTP/1.1\r\n" + host() +
                                   "Content-Length: " + std::to_string(LARGE) + "\r\nExpect: 100-continue\r\n\r\n";
  // Two uploads that keep moving hold most of the room for bodies.
  for (int i = 0; i < 2; ++i) {
    hold_with(1, waiting_head);
    ASSERT_EQ(test::read_status(callers_.back(), test::stretched(5000ms)), 100);
  }
  std::atomic<bool> done{false};
  std::thread trickle([&, uploads = callers_] {
    while (!done) {
      for (int fd : uploads) test::send_all(fd, "u");
      std::this_thread::sleep_for(50ms);
    }
  });
  hold_with(1, waiting_head);
  // Its wait has lasted past the stall grace when the next caller comes.
  std::this_thread::sleep_for(2 * relay::http::ServerLimits{}.stall_grace);
  expect_normal_requests_answered("at the cap");
  EXPECT_EQ(test::read_status(callers_.back(), test::stretched(5000ms)), 503);
  done = true;
  trickle.join();
}

// 400 callers within 0.1 s, half of them leaving after 0-30 ms, against a
// cap of 64: every one that stays gets the main PC's answer.
TEST_F(RelayUnderPressure, AStormOfCallersIsAnsweredByTheMainPc) {
  test::MainPcStandIn main_pc(cert_, echo(20ms));
  start(storm_options(), main_pc.port(), patient_connect());
  std::atomic<int> stayed{0};
  Statuses statuses;  // of the callers that stay
  std::vector<std::thread> callers;
  const auto begin = Clock::now();
  for (int i = 0; i < 400; ++i) {
    callers.emplace_back([&, i] {
      std::this_thread::sleep_until(begin + i * 250us);
      const int fd = test::connect_to(port());
      test::send_all(fd, "GET /api/v1/storm?n=" + std::to_string(i) + " HTTP/1.1\r\n" + host() + "\r\n");
      if (i % 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 31));
      } else {
        ++stayed;
        statuses.add(test::read_status(fd, test::stretched(20s)));
      }
      ::close(fd);
    });
  }
  for (auto& t : callers) t.join();
  EXPECT_EQ(statuses[200], stayed.load()) << statuses.text();
}

// The storm again, with the default cap and graces, while the relay's
// workers run late: connections past the cap are taken while requests that
// were read whole but not yet looked at are queued behind held workers, so
// the accepting loop wants room from them. They are served, never 408.
TEST_F(RelayUnderPressure, WholeRequestsThatWaitForALateWorkerAreNeverTimedOut) {
  test::MainPcStandIn main_pc(cert_, echo(20ms));
  start({}, main_pc.port());
  const relay::http::ServerLimits defaults;
  const auto cap = static_cast<int>(relay::http::connection_caps(defaults).connections);
  constexpr int CALLERS = 400;
  ASSERT_GT(CALLERS, cap + 1);

  // 1. With the workers held, the loop accepts up to the cap and then waits;
  // the callers' whole requests are on their way.
  auto before_reads = std::make_unique<WorkerHold>(relay_->workers());
  ASSERT_TRUE(before_reads->held());
  std::atomic<int> connected{0}, sent{0}, stayed{0};
  Statuses statuses;  // of the callers that stay
  std::vector<std::thread> callers;
  for (int i = 0; i < CALLERS; ++i) {
    callers.emplace_back([&, i] {
      const int fd = test::connect_to(port());
      ++connected;
      test::send_all(fd, "GET /api/v1/storm?n=" + std::to_string(i) + " HTTP/1.1\r\n" + host() + "\r\n");
      ++sent;
      if (i % 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 31));
      } else {
        ++stayed;
        statuses.add(test::read_status(fd, test::stretched(30s)));
      }
      ::close(fd);
    });
  }
  ASSERT_TRUE(test::eventually(
      [&] { return connected >= cap + 1 && sent == connected && waiting_to_be_accepted(port()) > 0; },
      test::stretched(20s)));

  // 2. Let the workers start those connections, whose first reads take the
  // whole requests; the reads' completions queue behind a second hold, and
  // a third hold queues behind them.
  auto after_reads = std::make_unique<WorkerHold>(relay_->workers());
  before_reads->release();
  ASSERT_TRUE(after_reads->held());
  auto past_the_grace = std::make_unique<WorkerHold>(relay_->workers());

  // 3. Every caller connects; taking the ones past the cap, the loop asks
  // connections that seem to wait for their first byte to make room.
  ASSERT_TRUE(test::eventually([&] { return connected == CALLERS && waiting_to_be_accepted(port()) == 0; },
                               test::stretched(20s)));

  // 4. The reads' completions run (each request's head now parsed, its
  // answer to come) and the workers are held again past the stall grace,
  // with the requests for room queued before the heads' next steps.
  after_reads->release();
  ASSERT_TRUE(past_the_grace->held());
  std::this_thread::sleep_for(2 * defaults.stall_grace);
  past_the_grace->release();

  for (auto& t : callers) t.join();
  EXPECT_EQ(statuses[408], 0) << statuses.text();
  // Each is the main PC's answer, or on a starved machine (a sanitizer
  // build among busy loops) the relay's 502 when hundreds of TLS handshakes
  // with the stand-in outlast the connect limit: an answer either way.
  EXPECT_GT(statuses[200], 0) << statuses.text();
  EXPECT_EQ(statuses[200] + statuses[502], stayed.load()) << statuses.text();
}

// More callers than the cap, each with a whole request, to a main PC that
// takes 3 s: the ones past the cap wait in the listen queue, none is closed.
TEST_F(RelayUnderPressure, CallersPastTheCapWaitForRoomAndAreAnswered) {
  test::MainPcStandIn main_pc(cert_, [](const test::ServedRequest& r) {
    test::ServedAnswer a;
    a.delay = 3000ms;
    a.body = r.target;
    return a;
  });
  start({}, main_pc.port(), patient_connect());
  Statuses statuses;
  std::vector<std::thread> callers;
  for (int i = 0; i < 300; ++i) {
    callers.emplace_back([&, i] {
      const int fd = test::connect_to(port());
      test::send_all(fd, "GET /api/v1/slow?n=" + std::to_string(i) + " HTTP/1.1\r\n" + host() + "\r\n");
      statuses.add(test::read_status(fd, test::stretched(30s)));
      ::close(fd);
    });
  }
  for (auto& t : callers) t.join();
  EXPECT_EQ(statuses[200], 300) << statuses.text();
  EXPECT_EQ(main_pc.requests().size(), 300u);
}

// Callers that send one request per fresh connection, against a cap of 64,
// while the main PC goes away and comes back: each gets an answer, the main
// PC's or the relay's 502.
TEST_F(RelayUnderPressure, FreshConnectionsAreAnsweredWhileTheMainPcComesAndGoes) {
  const auto main_pc_port = test::common_free_port({"127.0.0.1"});
  auto main_pc = std::make_unique<test::MainPcStandIn>(cert_, echo(), "127.0.0.1", main_pc_port);
  start(storm_options(), main_pc_port);
  const std::string request = "GET /api/v1/orders HTTP/1.1\r\n" + host() + "Connection: close\r\n\r\n";
  std::atomic<bool> done{false};
  std::atomic<int> sent{0}, unanswered{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < 200; ++c) {
    callers.emplace_back([&] {
      while (!done) {
        const int fd = test::connect_to(port());
        test::send_all(fd, request);
        ++sent;
        const int status = test::read_status(fd, test::stretched(20s));
        if (status != 200 && status != 502) ++unanswered;
        ::close(fd);
      }
    });
  }
  // Requests go out while the main PC is there and while it is away (how
  // many a second depends on the machine; that some do, does not).
  std::vector<int> sent_by_turn;
  for (int turn = 0; turn < 6; ++turn) {
    std::this_thread::sleep_for(1s);
    sent_by_turn.push_back(sent.load());
    if (main_pc) main_pc.reset();
    else main_pc = std::make_unique<test::MainPcStandIn>(cert_, echo(), "127.0.0.1", main_pc_port);
  }
  done = true;
  for (auto& t : callers) t.join();
  for (std::size_t turn = 1; turn < sent_by_turn.size(); ++turn)
    EXPECT_GT(sent_by_turn[turn], sent_by_turn[turn - 1]) << "nothing sent in turn " << turn;
  EXPECT_GT(sent.load(), 200);  // more than one each: past the cap again and again
  EXPECT_EQ(unanswered.load(), 0) << "of " << sent.load();
}

// Under a low descriptor limit, event sockets past their own cap are refused,
// so plain requests still find descriptors.
TEST_F(RelayUnderPressure, EventSocketsKeepRoomForPlainRequests) {
  test::LowDescriptorLimit low(256);
  test::WssServerOptions echoing;
  echoing.echo = true;
  test::WssTestServer events(cert_, echoing);
  start({}, events.port());
  const std::string upgrade = "GET /api/v1/events HTTP/1.1\r\n" + host() +
                              "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
  int upgraded = 0, refused = 0;
  for (int i = 0; i < 80; ++i) {
    const int fd = test::connect_to(port());
    test::send_all(fd, upgrade);
    const int status = test::read_status(fd, 5000ms);
    if (status == 101) {
      ++upgraded;
      callers_.push_back(fd);
      continue;
    }
    if (status == 503) ++refused;
    ::close(fd);
  }
  EXPECT_GE(upgraded, 4);
  EXPECT_LE(upgraded, 24);
  EXPECT_EQ(upgraded + refused, 80);
  EXPECT_TRUE(test::eventually([&] { return static_cast<int>(events.accepted().size()) == upgraded; }));
  expect_normal_requests_answered("at the event socket cap", false);
}

}  // namespace
