#include "relay/events_socket.h"

#include <cctype>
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

namespace vendaro::relay {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using beast::http::field;

namespace {

constexpr auto nothrow = asio::as_tuple(asio::use_awaitable);
constexpr std::string_view EVENTS_PATH = "/api/v1/events";

bool is_unreserved_or_sub_delim(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~!$&'()*+,;=%").find(c) != std::string_view::npos;
}

// The opening handshake's request carries exactly these headers, in order.
void shape_upstream_request(websocket::request_type& request, const std::string& token, bool send_token) {
  const std::string host(request[field::host]);
  const std::string key(request[field::sec_websocket_key]);
  request.clear();
  request.set(field::host, host);
  request.set(field::connection, "Upgrade");
  request.set(field::upgrade, "websocket");
  request.set(field::sec_websocket_version, "13");
  request.set(field::sec_websocket_key, key);
  if (send_token) request.set("X-Device-Token", token);
}

// One opening handshake over a connected TLS stream; empty when refused.
asio::awaitable<std::unique_ptr<UpstreamSocket>> open_upstream(std::unique_ptr<MainPcTlsStream> tls,
                                                               const std::string& host, std::uint16_t port,
                                                               const std::string& token) {
  if (!url_host_usable(host)) co_return nullptr;
  auto socket = std::make_unique<UpstreamSocket>(true, std::move(*tls));
  tls.reset();
  apply_event_socket_settings(*socket);
  const bool send_token = valid_device_token_header(token);
  socket->set_option(websocket::stream_base::decorator(
      [token, send_token](websocket::request_type& request) { shape_upstream_request(request, token, send_token); }));
  websocket::response_type answer;
  auto [ec] = co_await socket->async_handshake(answer, host + ":" + std::to_string(port), EVENTS_PATH, nothrow);
  // No subprotocol was offered, so an answer that names one is refused too.
  if (ec || answer.count(field::sec_websocket_protocol) > 0) co_return nullptr;
  co_return socket;
}

}  // namespace

bool valid_device_token_header(std::string_view token) {
  for (char ch : token) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\t') continue;
    if (c < 32 || c == 127) return false;
  }
  return true;
}

bool url_host_usable(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    for (char c : host.substr(1, host.size() - 2))
      if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
    return true;
  }
  for (char c : host)
    if (!is_unreserved_or_sub_delim(c)) return false;
  return true;
}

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
