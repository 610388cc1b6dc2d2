// The relay's HTTP server on whatever a client on this PC sends: the
// reading of heads and bodies, the cross-origin and Host checks, the
// WebSocket upgrade checks and the catch-all, through a real loopback
// connection. Every answer is HTTP/1.1, and a route only ever sees a request
// with one Host naming the relay and a body whose end was clear.
#include <string>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "fuzz_support.h"
#include "relay/http/cors.h"
#include "relay/http/server.h"
#include "relay/origins.h"
#include "relay/relay_routes.h"
#include "relay/relay_state.h"
#include "station/pairing_for_relay.h"

namespace {

namespace asio = boost::asio;
namespace http = vendaro::relay::http;
using asio::ip::tcp;
using boost::system::error_code;

std::uint16_t relay_port = 0;

// What no route may ever be handed.
void check_request(const http::Request& request) {
  FUZZ_CHECK(request.count(http::bhttp::field::host) == 1);
  const std::string_view host = request[http::bhttp::field::host];
  const std::string port = ":" + std::to_string(relay_port);
  FUZZ_CHECK(host == "127.0.0.1" + port || host == "localhost" + port);
  if (auto origin = request.find(http::bhttp::field::origin); origin != request.end())
    FUZZ_CHECK(http::origin_allowed(origin->value()));
  if (request.find(http::bhttp::field::transfer_encoding) != request.end())
    FUZZ_CHECK(request.version() == 11 && request.chunked());
}

http::RouteTable routes() {
  using http::bhttp::verb;
  http::RouteTable table;
  const auto answer = [](http::StatePtr, http::Request request) -> asio::awaitable<http::Response> {
    check_request(request);
    http::Response res{http::bhttp::status::ok, 11};
    res.body() = std::to_string(request.body().size());
    res.prepare_payload();
    co_return res;
  };
  table.routes.push_back(http::Route{verb::get, "/n", http::BodyKind::none, 0, answer, {}, {}});
  table.routes.push_back(http::Route{verb::post, "/r", http::BodyKind::raw, 1000, answer, {}, {}});
  table.routes.push_back(http::Route{
      verb::post, "/j", http::BodyKind::json, http::JSON_BODY_LIMIT, {},
      [answer](http::StatePtr state, http::Request request, nlohmann::json) {
        return answer(std::move(state), std::move(request));
      },
      {}});
  // The event socket route and the catch-all as the relay has them, on an
  // unpaired station: nothing goes further than this PC.
  vendaro::relay::add_relay_routes(table);
  auto forward = table.fallback.handler;
  table.fallback.handler = [forward](http::StatePtr state, http::Request request) {
    check_request(request);
    return forward(std::move(state), std::move(request));
  };
  return table;
}

struct Harness {
  asio::io_context io;
  tcp::acceptor acceptor{io, {asio::ip::make_address("127.0.0.1"), 0}};
  std::shared_ptr<http::Server> server;

  Harness() {
    relay_port = acceptor.local_endpoint().port();
    vendaro::relay::RescanSources nothing_to_scan;
    nothing_to_scan.adapters = [] { return std::vector<vendaro::platform::AdapterAddress>{}; };
    auto unpaired =
        std::make_shared<vendaro::pairing::PairingState>("/nonexistent/vendaro-fuzz", nullptr, nothing_to_scan);
    auto state = std::make_shared<vendaro::relay::RelayState>(vendaro::station::pairing_for_relay(unpaired));
    // Short waits: an input that leaves the server waiting (a body followed
    // by half a head and the end, say, waits twice the idle limit) would
    // otherwise cost seconds, and a few of them in the corpus leave no time
    // for fuzzing. Loopback answers take far less than this.
    http::ServerLimits limits;
    limits.head = std::chrono::milliseconds(100);
    limits.idle = std::chrono::milliseconds(100);
    server = std::make_shared<http::Server>(limits, std::make_shared<const http::RouteTable>(routes()), state,
                                            relay_port);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness h;
  // Requests are written for the relay's own port; this one listens elsewhere.
  std::string sent(vendaro::fuzz::as_text(data, size));
  const std::string port = std::to_string(relay_port);
  for (std::size_t at = sent.find("7421"); at != std::string::npos; at = sent.find("7421", at + port.size()))
    sent.replace(at, 4, port);
  std::string received;
  auto nothrow = asio::as_tuple(asio::use_awaitable);
  asio::co_spawn(
      h.io,
      [&]() -> asio::awaitable<void> {
        auto [ec, socket] = co_await h.acceptor.async_accept(nothrow);
        FUZZ_CHECK(!ec);
        socket.set_option(tcp::no_delay(true));  // as the relay sets it
        co_await http::serve_connection(std::move(socket), h.server);
      },
      asio::detached);
  asio::co_spawn(
      h.io,
      [&]() -> asio::awaitable<void> {
        tcp::socket client(h.io);
        auto [cec] = co_await client.async_connect(h.acceptor.local_endpoint(), nothrow);
        FUZZ_CHECK(!cec);
        client.set_option(tcp::no_delay(true));
        co_await asio::async_write(client, asio::buffer(sent), nothrow);  // a refused write shows as no answer
        error_code ignored;
        client.shutdown(tcp::socket::shutdown_send, ignored);
        char chunk[16384];
        for (;;) {
          auto [rec, rn] = co_await client.async_read_some(asio::buffer(chunk), nothrow);
          received.append(chunk, rn);
          if (rec) break;
        }
      },
      asio::detached);
  h.io.restart();
  h.io.run();
  FUZZ_CHECK(received.empty() || received.starts_with("HTTP/1.1 "));
  return 0;
}
