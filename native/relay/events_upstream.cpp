/*
 * Opens the WebSocket to the main PC over a TLS stream that is already connected. open_upstream
 * checks the host, moves the stream into a socket and installs the decorator that rewrites the
 * handshake request, which must be in place before the handshake starts. An unusable host, a
 * failed handshake and an unwanted subprotocol all give null.
 */
#include "relay/events_upstream.h"

#include <cctype>
#include <string>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "relay/events_socket.h"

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
  // Both values are copied out before clear() drops them. The key must stay the one the WebSocket
  // layer made, or the accept value in the answer would not match it.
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

}  // namespace

asio::awaitable<std::unique_ptr<UpstreamSocket>> open_upstream(std::unique_ptr<MainPcTlsStream> tls,
                                                               const std::string& host, std::uint16_t port,
                                                               const std::string& token) {
  if (!url_host_usable(host)) co_return nullptr;
  auto socket = std::make_unique<UpstreamSocket>(true, std::move(*tls));
  tls.reset();
  apply_event_socket_settings(*socket);
  // A token with control characters is left out, and the handshake still goes ahead without it.
  const bool send_token = valid_device_token_header(token);
  socket->set_option(websocket::stream_base::decorator(
      [token, send_token](websocket::request_type& request) { shape_upstream_request(request, token, send_token); }));
  websocket::response_type answer;
  auto [ec] = co_await socket->async_handshake(answer, host + ":" + std::to_string(port), EVENTS_PATH, nothrow);
  // No subprotocol was offered, so an answer that names one is refused too.
  if (ec || answer.count(field::sec_websocket_protocol) > 0) co_return nullptr;
  co_return socket;
}

bool valid_device_token_header(std::string_view token) {
  for (char ch : token) {
    // Where char is signed, bytes above 127 would be negative without this cast and fail the test
    // below. CR and LF do fail it, since they would end the header line.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\t') continue;
    if (c < 32 || c == 127) return false;
  }
  return true;
}

bool url_host_usable(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    // At least one character must stand between the brackets: [] fails and [::1] passes. Without
    // brackets ::1 fails, because the unbracketed set has no colon.
    if (host.size() < 3 || host.back() != ']') return false;
    for (char c : host.substr(1, host.size() - 2))
      if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
    return true;
  }
  for (char c : host)
    if (!is_unreserved_or_sub_delim(c)) return false;
  return true;
}

}  // namespace vendaro::relay
