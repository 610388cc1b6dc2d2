// Forwarding throughput and latency: requests through the relay to a local
// TLS main PC, beside the same client talking to that main PC directly.
// Small GETs and 1 MiB POSTs, on one connection and on 32 at once.
// The program moves into a network namespace of its own first (run as root):
//   build/bench/forward_bench [requests_per_run]
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "pairing/main_pc_client.h"
#include "pairing/paired_main_pc.h"
#include "pairing/pairing_state.h"
#include "support/main_pc_stand_in.h"
#include "support/relay_fixture.h"
#include "support/run_async.h"
#include "support/temp_dir.h"
#include "support/test_certs.h"

namespace {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace vendaro;

struct Workload {
  const char* name;
  const char* target;
  bhttp::verb method;
  std::string body;
  int requests;  // in all, spread over the connections
};

struct Measured {
  double per_second = 0;
  double p50_us = 0;
  double p99_us = 0;
};

// One keep-alive connection sending `count` requests, one after the other.
template <typename Stream>
void drive(Stream& stream, const std::string& host, const Workload& work, int count, std::vector<double>& latencies) {
  // Lives across requests because a read may take in bytes beyond the current response, and those
  // belong to the next read on this connection.
  boost::beast::flat_buffer buffer;
  for (int i = 0; i < count; ++i) {
    bhttp::request<bhttp::string_body> req{work.method, work.target, 11};
    req.set(bhttp::field::host, host);
    req.set(bhttp::field::authorization, "Bearer bench");
    req.body() = work.body;
    // Sets Content-Length from the body, so it has to follow the body assignment.
    req.prepare_payload();
    // The clock starts after the request is built, so a sample covers writing it, waiting, and
    // reading the whole response.
    const auto start = Clock::now();
    bhttp::write(stream, req);
    bhttp::response_parser<bhttp::string_body> parser;
    parser.body_limit(boost::none);
    bhttp::read(stream, buffer, parser);
    // Any other status ends the program, so error answers, which may be quicker, never enter the
    // figures.
    if (parser.get().result_int() != 200) {
      std::fprintf(stderr, "unexpected status %u\n", parser.get().result_int());
      std::exit(1);
    }
    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
}

// Gives each connection its own thread, io_context and latency vector, so the threads share
// nothing they write to. The relay is spoken to in plain HTTP and the main PC over TLS.
Measured run(bool through_relay, std::uint16_t port, const Workload& work, int connections) {
  std::vector<std::vector<double>> per_connection(connections);
  std::vector<std::thread> threads;
  // Rounds down, but to no less than one: 200 requests on 32 connections become 6 each, 192 in
  // all. The rate below therefore divides the samples actually taken, not work.requests.
  const int each = std::max(1, work.requests / connections);
  // This span includes thread start, connecting and TLS handshakes. They lower per_second but are
  // in no latency sample.
  const auto start = Clock::now();
  for (int c = 0; c < connections; ++c) {
    // c is copied because the loop changes it; the rest may be referenced since the threads are
    // joined before this function returns.
    threads.emplace_back([&, c] {
      asio::io_context io;
      tcp::socket socket(io);
      socket.connect({asio::ip::make_address("127.0.0.1"), port});
      // Turns off Nagle's algorithm, which could hold back a small write until earlier data is
      // acknowledged and so distort the latency.
      socket.set_option(tcp::no_delay(true));
      const std::string host = "127.0.0.1:" + std::to_string(port);
      if (through_relay) {
        drive(socket, host, work, each, per_connection[c]);
      } else {
        asio::ssl::context context(asio::ssl::context::tls_client);
        context.set_verify_mode(asio::ssl::verify_none);
        asio::ssl::stream<tcp::socket&> tls(socket, context);
        tls.handshake(asio::ssl::stream_base::client);
        drive(tls, host, work, each, per_connection[c]);
      }
    });
  }
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  for (auto& l : per_connection) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  Measured m;
  m.per_second = static_cast<double>(all.size()) / seconds;
  // There is at least one sample, as each connection sends at least one request. For 192 sorted
  // samples the indexes are 96 for p50 and 190 for p99.
  m.p50_us = all[all.size() / 2];
  m.p99_us = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before any server or client thread starts: the namespace applies to the calling
  // thread and is inherited by threads it creates later. Loopback is down in a new namespace and
  // has to be brought up.
  if (::unshare(CLONE_NEWNET) != 0 || std::system("ip link set lo up") != 0) {
    std::perror("forward_bench: needs a private network namespace (run as root)");
    return 1;
  }
  const int requests = argc > 1 ? std::atoi(argv[1]) : 4000;

  const auto cert = test::make_cert();
  // A POST is answered with only the number of bytes received, so its cost lies in the upload and
  // not in the answer.
  test::MainPcStandIn main_pc(cert, [](const test::ServedRequest& r) {
    test::ServedAnswer a;
    a.headers = {{"Content-Type", "application/json"}};
    a.body = r.method == "GET" ? R"({"items":[{"id":1,"name":"Masala dosa","priceMinor":12000}]})"
                               : R"({"received":)" + std::to_string(r.body.size()) + "}";
    return a;
  });
  test::TempDir dir;
  relay::RelayOptions options;
  options.rescan.adapters = [] { return std::vector<platform::AdapterAddress>{}; };
  test::RunningRelay relay(dir.path(), options);
  {
    auto installed = std::make_shared<pairing::PairedMainPc>();
    installed->pairing.hosts = {"127.0.0.1"};
    installed->pairing.port = main_pc.port();
    installed->pairing.fingerprint = cert.fingerprint;
    installed->pairing.deviceToken = "bench-token";
    // std::get throws if the build returned its error text instead of a client, which stops the
    // benchmark here.
    installed->client = std::get<0>(pairing::build_main_pc_client(cert.fingerprint));
    auto state = relay.pairing();
    test::run_async([state, installed]() -> asio::awaitable<void> {
      auto slot = co_await state->main_pc.write();
      *slot = installed;
    }());
  }

  // Uploads run at a twentieth of the GET count, but no fewer than 64, so 32 connections still
  // send two each. The default 4000 gives 200.
  const Workload workloads[] = {
      {"GET small", "/api/v1/menu", bhttp::verb::get, "", requests},
      {"POST 1 MiB", "/api/v1/upload", bhttp::verb::post, std::string(1 << 20, 'x'), std::max(64, requests / 20)},
  };
  std::printf("%-11s %5s | %10s %9s %9s | %10s %9s %9s | %9s %9s %9s\n", "workload", "conns", "relay/s",
              "p50 us", "p99 us", "direct/s", "p50 us", "p99 us", "rate x", "p50 x", "p99 x");
  for (const auto& work : workloads) {
    for (int connections : {1, 32}) {
      run(true, relay.port(), work, connections);  // warm-up: pooled upstream connections
      const auto via = run(true, relay.port(), work, connections);
      const auto direct = run(false, main_pc.port(), work, connections);
      // The last three columns are relay divided by direct: a rate below 1 or a latency above 1
      // means the relay is slower.
      std::printf("%-11s %5d | %10.0f %9.0f %9.0f | %10.0f %9.0f %9.0f | %9.2f %9.2f %9.2f\n", work.name,
                  connections, via.per_second, via.p50_us, via.p99_us, direct.per_second, direct.p50_us,
                  direct.p99_us, via.per_second / direct.per_second, via.p50_us / direct.p50_us,
                  via.p99_us / direct.p99_us);
    }
  }
  // The relay's own cost, without the main PC: a route it answers itself.
  const Workload status{"GET status", "/kesta/status", bhttp::verb::get, "", requests};
  for (int connections : {1, 32}) {
    const auto own = run(true, relay.port(), status, connections);
    std::printf("relay only, GET /kesta/status, %2d conns: %8.0f/s  p50 %6.0f us  p99 %6.0f us\n", connections,
                own.per_second, own.p50_us, own.p99_us);
  }
  return 0;
}
