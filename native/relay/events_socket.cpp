#include "relay/events_socket.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "relay/events_pump.h"
#include "relay/events_upstream.h"

namespace vendaro::relay {

namespace asio = boost::asio;
namespace beast = boost::beast;

namespace {

constexpr auto nothrow = asio::as_tuple(asio::use_awaitable);

}  // namespace

asio::awaitable<void> relay_events_socket(PendingClient pending, EventsUpstream main_pc) {
  // Take-over: our own 101 goes out; the WebSocket layer's copy is dropped.
  ClientSocket client(false, std::move(pending.socket));
  auto& raw = client.next_layer();
  raw.set_prefix(std::move(pending.buffered));
  raw.next_layer().expires_never();
  {
    auto [ec, n] = co_await beast::http::async_write(raw.next_layer(), pending.switching, nothrow);
    if (ec) co_return;
  }
  apply_event_socket_settings(client);
  raw.discard_writes(true);
  {
    auto [ec] = co_await client.async_accept(pending.upgrade_request, nothrow);
    raw.discard_writes(false);
    if (ec) co_return;
  }
  // From here the interface's socket is not read until the upstream is open:
  // its first message (the sign-in token) waits in the connection.

  const std::uint64_t n = main_pc.hosts.size();
  std::unique_ptr<UpstreamSocket> upstream;
  for (std::uint64_t i = 0; i < n && !upstream; ++i) {
    const std::string& host = main_pc.hosts[(static_cast<std::uint64_t>(main_pc.preferred_host) + i) % n];
    auto tls = co_await main_pc.connect(host, main_pc.port, main_pc.fingerprint);
    if (!tls) continue;
    upstream = co_await open_upstream(std::move(tls), host, main_pc.port, main_pc.device_token);
  }
  // No address: the interface's connection is dropped without a close frame.
  if (!upstream) co_return;

  co_await pump_both_directions(client, *upstream);
}

}  // namespace vendaro::relay
