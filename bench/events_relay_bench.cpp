// Event socket relay: message round trips and message rate through the relay
// against a direct WSS connection to the same echoing server, many sockets at
// once. Loopback only; run inside a private network namespace:
//   unshare -n sh -c 'ip link set lo up; build/bench/events_relay_bench [sockets] [round_trips] [burst] [rounds]'
// With several rounds, direct and relayed take turns and the medians follow:
// the direct rate drifts with the machine's load, so one pair says little.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "pairing/paired_main_pc.h"
#include "support/relay_fixture.h"
#include "support/temp_dir.h"
#include "support/test_certs.h"
#include "support/ws_fixtures.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace asio::experimental::awaitable_operators;
// With this token a co_await returns the error code as the first tuple element instead of
// throwing, so the coroutines below handle a lost connection with a plain check and return.
constexpr auto nothrow = asio::as_tuple(asio::use_awaitable);

using Plain = websocket::stream<beast::tcp_stream>;
using Secure = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

struct Config {
  int sockets = 100;
  int round_trips = 200;
  int burst = 2000;
  std::size_t message_size = 64;
  int client_threads = 4;
};

// rtt_us holds the round trips of all sockets in microseconds, socket after socket and unsorted.
// failures counts sockets that never opened; one that breaks later only contributes fewer samples
// and echoes.
struct Result {
  std::vector<double> rtt_us;
  double echoed_per_second = 0;
  int failures = 0;
};

// Each io_context is run by exactly one thread, so the handlers of a socket bound to one loop
// never run at the same time and the socket needs no strand.
class Loops {
 public:
  explicit Loops(int n) {
    for (int i = 0; i < n; ++i) ios_.push_back(std::make_unique<asio::io_context>(1));
    // The guard is taken before the thread starts, because run() returns at once on a loop without
    // work. The thread refers to the element inside ios_, so ios_ must be complete before this
    // pass and must not grow afterwards.
    for (auto& io : ios_) {
      guards_.emplace_back(io->get_executor());
      threads_.emplace_back([&io] { io->run(); });
    }
  }
  ~Loops() {
    // Dropping the guards lets run() return once nothing is pending. Joining first would wait
    // forever.
    guards_.clear();
    for (auto& t : threads_) t.join();
  }
  // The index wraps: with 4 loops, socket 5 lands on loop 1. The same index gives the same loop
  // each time, so a socket's coroutines run on the loop it was built on.
  asio::io_context& at(int i) { return *ios_[static_cast<std::size_t>(i) % ios_.size()]; }

 private:
  std::vector<std::unique_ptr<asio::io_context>> ios_;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards_;
  std::vector<std::thread> threads_;
};

asio::awaitable<bool> open(Plain& ws, std::uint16_t port) {
  auto [ec] = co_await beast::get_lowest_layer(ws).async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), nothrow);
  if (ec) co_return false;
  // The decorator runs while the upgrade request is being built, so it has to be set before the
  // handshake to get the Origin header in.
  ws.set_option(websocket::stream_base::decorator(
      [](websocket::request_type& req) { req.set(beast::http::field::origin, "app://main"); }));
  auto [hec] = co_await ws.async_handshake("127.0.0.1:" + std::to_string(port), "/api/v1/events", nothrow);
  co_return !hec;
}

asio::awaitable<bool> open(Secure& ws, std::uint16_t port) {
  auto [ec] = co_await beast::get_lowest_layer(ws).async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), nothrow);
  if (ec) co_return false;
  // next_layer() is the TLS stream and the lowest layer the TCP stream under it. TLS must be up
  // before the WebSocket upgrade is sent through it.
  auto [tec] = co_await ws.next_layer().async_handshake(asio::ssl::stream_base::client, nothrow);
  if (tec) co_return false;
  auto [hec] = co_await ws.async_handshake("127.0.0.1:" + std::to_string(port), "/api/v1/events", nothrow);
  co_return !hec;
}

// Keeps one message in flight, so each sample spans a full write, echo and read. An error ends the
// loop early and keeps the samples gathered so far.
template <class WS>
asio::awaitable<void> round_trips(WS& ws, const Config& config, std::vector<double>& out) {
  const std::string message(config.message_size, 'r');
  beast::flat_buffer buffer;
  ws.text(true);
  for (int i = 0; i < config.round_trips; ++i) {
    const auto start = Clock::now();
    auto [wec, wn] = co_await ws.async_write(asio::buffer(message), nothrow);
    if (wec) co_return;
    auto [rec, rn] = co_await ws.async_read(buffer, nothrow);
    if (rec) co_return;
    // Beast appends each message to the buffer, so without this it would grow with every round
    // trip.
    buffer.consume(buffer.size());
    out.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
}

// Sends without waiting for echoes while a second coroutine reads them. Beast allows one write and
// one read to be pending on a stream together. Reading only after the last write could stall both
// ends once the socket buffers were full of echoes.
template <class WS>
asio::awaitable<void> burst(WS& ws, const Config& config, int& received) {
  const std::string message(config.message_size, 'b');
  auto writer = [&]() -> asio::awaitable<void> {
    for (int i = 0; i < config.burst; ++i) {
      auto [ec, n] = co_await ws.async_write(asio::buffer(message), nothrow);
      if (ec) co_return;
    }
  };
  auto reader = [&]() -> asio::awaitable<void> {
    beast::flat_buffer buffer;
    while (received < config.burst) {
      auto [ec, n] = co_await ws.async_read(buffer, nothrow);
      if (ec) co_return;
      buffer.consume(buffer.size());
      ++received;
    }
  };
  // Waits for both sides. Since errors come back as values, a failed side returns normally and
  // does not cancel the other.
  co_await (writer() && reader());
}

// Runs `make(i)` for every socket at once and waits for all of them.
template <class F>
void all_at_once(Loops& loops, int n, F make) {
  // One promise per coroutine. The wait blocks the calling thread, so this must not be called from
  // a loop thread. It also keeps `make` alive, whose captures the running coroutines still use.
  std::vector<std::future<void>> done;
  for (int i = 0; i < n; ++i) {
    auto promise = std::make_shared<std::promise<void>>();
    done.push_back(promise->get_future());
    // The handler ignores the exception, so a coroutine that throws still counts as finished and
    // cannot leave the caller waiting.
    asio::co_spawn(loops.at(i), make(i), [promise](std::exception_ptr) { promise->set_value(); });
  }
  for (auto& f : done) f.wait();
}

// Runs open, round trips, burst and close as separate phases, each finished on all sockets before
// the next begins, so the two measurements don't disturb each other. Sockets that failed to open
// sit out the middle two.
template <class WS, class Make>
Result measure(const Config& config, std::uint16_t port, Make make_socket) {
  Loops loops(config.client_threads);
  std::vector<std::unique_ptr<WS>> sockets;
  for (int i = 0; i < config.sockets; ++i) sockets.push_back(make_socket(loops.at(i)));
  // char and not bool: vector<bool> packs neighbours into one word, and sockets on different loop
  // threads write their elements at the same time.
  std::vector<char> opened(config.sockets, 0);
  all_at_once(loops, config.sockets, [&](int i) -> asio::awaitable<void> {
    opened[i] = co_await open(*sockets[i], port);
  });
  Result result;
  result.failures = static_cast<int>(std::count(opened.begin(), opened.end(), 0));

  // Each socket fills its own vector, so no lock is needed; waiting on the futures makes the
  // results visible to this thread.
  std::vector<std::vector<double>> rtts(config.sockets);
  all_at_once(loops, config.sockets, [&](int i) -> asio::awaitable<void> {
    if (opened[i]) co_await round_trips(*sockets[i], config, rtts[i]);
  });
  for (auto& r : rtts) result.rtt_us.insert(result.rtt_us.end(), r.begin(), r.end());

  std::vector<int> received(config.sockets, 0);
  const auto start = Clock::now();
  all_at_once(loops, config.sockets, [&](int i) -> asio::awaitable<void> {
    if (opened[i]) co_await burst(*sockets[i], config, received[i]);
  });
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Counts echoes that arrived, over the time until the slowest socket finished. 100 sockets with
  // 2000 echoes each in 2 s give 100000 per second.
  result.echoed_per_second = std::accumulate(received.begin(), received.end(), 0.0) / seconds;

  // The close runs on the loop that owns the socket and skips the WebSocket closing handshake. The
  // error is dropped, as a socket that never connected may report one.
  all_at_once(loops, config.sockets, [&](int i) -> asio::awaitable<void> {
    boost::system::error_code ec;
    beast::get_lowest_layer(*sockets[i]).socket().close(ec);
    co_return;
  });
  // The sockets go before their loops.
  std::promise<void> cleared;
  sockets.clear();
  return result;
}

// Takes a copy because it sorts. The index is cut down to a whole number, with no interpolation:
// for 10 values and p 0.99, 0.99 * 9 = 8.91 picks index 8, the ninth smallest. No values give 0.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

void report(const char* name, const Result& r) {
  const double mean = r.rtt_us.empty() ? 0 : std::accumulate(r.rtt_us.begin(), r.rtt_us.end(), 0.0) / r.rtt_us.size();
  std::printf("%-8s round trip us: mean %8.1f  p50 %8.1f  p99 %8.1f   echoed msgs/s %10.0f   failed sockets %d\n", name,
              mean, percentile(r.rtt_us, 0.5), percentile(r.rtt_us, 0.99), r.echoed_per_second, r.failures);
}

}  // namespace

int main(int argc, char** argv) {
  Config config;
  if (argc > 1) config.sockets = std::atoi(argv[1]);
  if (argc > 2) config.round_trips = std::atoi(argv[2]);
  if (argc > 3) config.burst = std::atoi(argv[3]);
  // atoi gives 0 for text that is no number, which becomes one round here.
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 1;

  auto cert = vendaro::test::make_cert();
  vendaro::test::WssServerOptions echo;
  echo.echo = true;
  vendaro::test::WssTestServer server(cert, echo);
  vendaro::test::TempDir dir;
  vendaro::test::RunningRelay relay(dir.path());
  {
    auto paired = std::make_shared<vendaro::pairing::PairedMainPc>();
    paired->pairing.hosts = {"127.0.0.1"};
    paired->pairing.port = server.port();
    paired->pairing.fingerprint = cert.fingerprint;
    paired->pairing.deviceToken = "bench-token";
    // A short-lived loop just for the install. run() returns when the coroutine is done, so the
    // relay has its main PC before the first measurement.
    asio::io_context io;
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
      auto guard = co_await relay.pairing()->main_pc.write();
      *guard = paired;
    }, asio::detached);
    io.run();
  }

  std::printf("%d sockets at once, %d round trips each, then %d messages each pipelined; %zu-byte text messages\n",
              config.sockets, config.round_trips, config.burst, config.message_size);
  asio::ssl::context tls(asio::ssl::context::tls_client);
  tls.set_verify_mode(asio::ssl::verify_none);
  int failures = 0;
  std::vector<double> direct_rates, relayed_rates, ratios, direct_p50s, relayed_p50s;
  for (int round = 0; round < rounds; ++round) {
    auto direct = measure<Secure>(config, server.port(), [&](asio::io_context& io) {
      return std::make_unique<Secure>(io, tls);
    });
    report("direct", direct);
    auto relayed = measure<Plain>(config, relay.port(), [](asio::io_context& io) { return std::make_unique<Plain>(io); });
    report("relayed", relayed);
    failures += direct.failures + relayed.failures;
    direct_rates.push_back(direct.echoed_per_second);
    relayed_rates.push_back(relayed.echoed_per_second);
    // The ratio is taken within a round, between two runs close in time, so slow drift in machine
    // load largely cancels out. The summary shows the median of these ratios, with the lowest and
    // highest in brackets.
    ratios.push_back(relayed.echoed_per_second / direct.echoed_per_second);
    direct_p50s.push_back(percentile(direct.rtt_us, 0.5));
    relayed_p50s.push_back(percentile(relayed.rtt_us, 0.5));
  }
  if (rounds > 1) {
    std::printf("medians of %d rounds: echoed msgs/s direct %.0f relayed %.0f; relayed/direct per round %.2f (%.2f-%.2f); "
                "round trip p50 us direct %.1f relayed %.1f\n",
                rounds, percentile(direct_rates, 0.5), percentile(relayed_rates, 0.5), percentile(ratios, 0.5),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                percentile(direct_p50s, 0.5), percentile(relayed_p50s, 0.5));
  }
  // A socket that failed to open in any round, direct or relayed, makes the exit status 1.
  return failures == 0 ? 0 : 1;
}
