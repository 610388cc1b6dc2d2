// Two ways to keep libcurl off the relay's worker threads, measured against a
// local TLS main PC: the client as built (one thread per client driving a
// curl multi handle) and curl_easy_perform on the relay's blocking pool with
// a shared connection cache. Sequential latency, throughput at 64 callers,
// and 200 slow requests at once. The multi handle needs one thread per client
// whatever the load; the pool needs one per request in flight.
// The program moves into a network namespace of its own first (run as root):
//   build/bench/main_pc_client_bench
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <sched.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pairing/main_pc_client.h"
#include "pairing/tls_trust.h"
#include "relay/blocking_pool.h"
#include "support/test_certs.h"
#include "support/tls_server.h"

namespace {

namespace asio = boost::asio;
using namespace vendaro;
using Clock = std::chrono::steady_clock;

// The blocking-pool alternative: one easy handle per request, connections
// and TLS sessions shared between the pool's threads.
class PoolClient {
 public:
  explicit PoolClient(std::string fingerprint)
      : pinned_(std::make_shared<const pairing::Pinned>(
            pairing::make_pinned_config(fingerprint).pinned())),
        pool_(std::make_shared<relay::BlockingPool>()) {
    // The pool's threads use this share at the same time, so curl needs the lock callbacks.
    // Without the shared connections each request's new easy handle would have to open a
    // connection and do a TLS handshake of its own.
    share_ = curl_share_init();
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &PoolClient::lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &PoolClient::unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  // A share can be freed only when no easy handle uses it. perform cleans up its handle before
  // returning, so all gets must have finished by now.
  ~PoolClient() { curl_share_cleanup(share_); }

  // The job holds a copy of the url but only a plain pointer to this client, which must outlive
  // it.
  asio::awaitable<unsigned> get(std::string url) {
    co_return co_await pool_->run([this, url] { return perform(url); });
  }
  std::size_t pool_threads() const { return pool_->thread_count(); }

 private:
  // One mutex per kind of shared data, so work on the connection cache doesn't hold up TLS session
  // lookups. The requested access mode is ignored: readers lock exclusively too.
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<PoolClient*>(self)->locks_[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) { static_cast<PoolClient*>(self)->locks_[data].unlock(); }
  // Drops the body. Returning the full size tells curl that everything was taken; a smaller number
  // would abort the transfer.
  static size_t sink(char*, size_t size, size_t count, void* body) {
    return size * count;
  }
  // curl calls this while setting up a new TLS connection, before the handshake. A request on a
  // reused connection doesn't come through here.
  static CURLcode on_ctx(CURL*, void* ctx, void* self) {
    pairing::apply_pinned_tls(static_cast<SSL_CTX*>(ctx), static_cast<PoolClient*>(self)->pinned_);
    return CURLE_OK;
  }
  // Blocks its pool thread for the whole transfer. Returns the HTTP status, or 0 if the transfer
  // failed, which callers comparing with 200 count as not ok.
  unsigned perform(const std::string& url) {
    CURL* e = curl_easy_init();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_SHARE, share_);
    // Keeps curl from using signals for timeouts, which is needed when several threads run
    // transfers.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, 90000L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(e, CURLOPT_SSL_ENABLE_ALPN, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &PoolClient::on_ctx);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, this);
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &PoolClient::sink);
    long status = 0;
    if (curl_easy_perform(e) == CURLE_OK) curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(e);
    return static_cast<unsigned>(status);
  }

  std::shared_ptr<const pairing::Pinned> pinned_;
  std::shared_ptr<relay::BlockingPool> pool_;
  CURLSH* share_ = nullptr;
  std::mutex locks_[CURL_LOCK_DATA_LAST];
};

// Puts the same loads on either client: a warm-up request, a sequential run, 64 callers, then 200
// slow requests. `send` is called from two threads, so it must allow concurrent calls.
template <typename Send>
void measure(const char* name, test::TlsTestServer& fast, test::TlsTestServer& slow_server, Send send) {
  const auto fast_port = fast.port(), slow_port = slow_server.port();
  // The servers are shared by both measurements and their counters keep rising, so only the
  // difference belongs to this client.
  const int fast_before = fast.connections(), slow_before = slow_server.connections();
  const auto url = [](std::uint16_t port) { return "https://127.0.0.1:" + std::to_string(port) + "/health"; };
  asio::io_context io;
  // Two threads drive the coroutines, and run() returns in both once none is left. Without
  // restart() the loop would stay stopped and the next phase would return at once.
  const auto run_on_two_threads = [&] {
    std::thread other([&] { io.run(); });
    io.run();
    other.join();
    io.restart();
  };
  // Atomic because coroutines may resume on either thread.
  std::atomic<int> ok{0};
  // Warm the pool: one connection exists before timing.
  asio::co_spawn(io, [&]() -> asio::awaitable<void> { ok += co_await send(url(fast_port)) == 200; }, asio::detached);
  run_on_two_threads();

  constexpr int sequential = 2000;
  auto started = Clock::now();
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        // Each request waits for the previous answer, so the elapsed time divided by 2000 is the
        // mean latency.
        for (int i = 0; i < sequential; ++i) ok += co_await send(url(fast_port)) == 200;
      },
      asio::detached);
  run_on_two_threads();
  const double latency_us =
      std::chrono::duration<double, std::micro>(Clock::now() - started).count() / sequential;

  // 64 * 100 = 6400 requests, with at most 64 in flight, since each caller awaits its answer
  // before sending again.
  constexpr int callers = 64, each = 100;
  started = Clock::now();
  for (int c = 0; c < callers; ++c)
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          for (int i = 0; i < each; ++i) ok += co_await send(url(fast_port)) == 200;
        },
        asio::detached);
  run_on_two_threads();
  const double per_second = callers * each / std::chrono::duration<double>(Clock::now() - started).count();

  // All 200 start together, and each answer is held back 300 ms. A client with all of them in
  // flight needs little over 300 ms; one limited to 64 at a time would need four waves, about 1200
  // ms.
  constexpr int slow = 200;
  started = Clock::now();
  for (int c = 0; c < slow; ++c)
    asio::co_spawn(io, [&]() -> asio::awaitable<void> { ok += co_await send(url(slow_port)) == 200; }, asio::detached);
  run_on_two_threads();
  const double slow_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();

  // A full run counts 1 + 2000 + 6400 + 200 = 8601 ok answers. With fewer, the timings include
  // failed requests.
  std::printf("%-28s sequential %7.1f us/request | 64 callers %7.0f requests/s | 200 x 300 ms: %6.0f ms "
              "| TLS connections made %d | ok %d of %d\n",
              name, latency_us, per_second, slow_ms,
              fast.connections() - fast_before + slow_server.connections() - slow_before, ok.load(),
              1 + sequential + callers * each + slow);
}

}  // namespace

int main() {
  // Done before the servers and clients start their threads, which inherit the namespace of the
  // thread that creates them.
  if (unshare(CLONE_NEWNET) != 0) {
    std::perror("unshare(CLONE_NEWNET) (run as root)");
    return 1;
  }
  if (std::system("ip link set lo up") != 0) return 1;
  // Runs while no other thread uses curl, as global initialisation is not thread-safe in every
  // curl build.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const auto cert = test::make_cert();
  test::TlsTestServer fast(cert);
  test::TlsTestServer slow(cert, [](const test::ServedRequest&) {
    return test::ServedAnswer{.delay = std::chrono::milliseconds(300)};
  });
  {
    auto client = std::get<std::shared_ptr<pairing::MainPcClient>>(pairing::build_main_pc_client(cert.fingerprint));
    measure("multi handle, own thread", fast, slow, [&](std::string url) -> asio::awaitable<unsigned> {
      auto result = co_await client->send({.url = std::move(url)});
      // answer is null after a SendFailure. The first branch catches that case before answer is
      // read, and the caller then gets 0.
      const auto* answer = std::get_if<pairing::MainPcAnswer>(&result);
      if (const auto* failure = std::get_if<pairing::SendFailure>(&result))
        std::fprintf(stderr, "failed: %s\n", failure->text.c_str());
      else if (answer->status != 200 || !answer->body_complete)
        std::fprintf(stderr, "answer %u complete %d\n", answer->status, answer->body_complete);
      co_return answer ? answer->status : 0u;
    });
  }
  {
    // The first client went out of scope with its block, so the two approaches are never alive
    // together.
    PoolClient pool(cert.fingerprint);
    measure("easy_perform, blocking pool", fast, slow,
            [&](std::string url) { return pool.get(std::move(url)); });
  }
  return 0;
}
