#include "relay/events_route.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <atomic>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>

#include "relay/error_response.h"
#include "relay/events_socket.h"
#include "relay/http/plain_answers.h"
#include "relay/http/strand_on.h"
#include "relay/relay_state.h"
#include "text/letter_case.h"
#include "text/utf8.h"

namespace vendaro::relay {

namespace asio = boost::asio;
using http::bhttp::field;

namespace {

constexpr std::string_view NO_UPGRADE_STATE = "WebSocket request couldn't be upgraded since no upgrade state was present";

std::optional<std::string_view> first(const http::Request& request, field name) {
  auto it = request.find(name);
  if (it == request.end()) return std::nullopt;
  return std::string_view(it->value());
}

// The checks of a WebSocket upgrade request, in the order clients know them.
std::optional<http::Response> upgrade_refusal(const http::Request& request) {
  if (request.method() != http::bhttp::verb::get) return http::plain_text(405, "Request method must be `GET`");

  auto connection = first(request, field::connection);
  bool has_upgrade = false;
  if (connection && text::is_valid_utf8(*connection)) {
    has_upgrade = text::ascii_lower(*connection).find("upgrade") != std::string::npos;
  }
  if (!has_upgrade) return http::plain_text(400, "Connection header did not include 'upgrade'");

  auto upgrade = first(request, field::upgrade);
  if (!upgrade || !text::equals_ignoring_ascii_case(*upgrade, "websocket"))
    return http::plain_text(400, "`Upgrade` header did not include 'websocket'");

  if (!first(request, field::sec_websocket_key)) return http::plain_text(400, "`Sec-WebSocket-Key` header missing");

  auto version = first(request, field::sec_websocket_version);
  if (!version || *version != "13")
    return http::plain_text(400, "`Sec-WebSocket-Version` header did not include '13'");

  // Only HTTP/1.1 connections can be switched to another protocol.
  if (request.version() != 11)
    return http::plain_text(426, NO_UPGRADE_STATE);
  return std::nullopt;
}

// Base64 of SHA-1 over the key text and the protocol's fixed GUID.
std::string websocket_accept(std::string_view key) {
  std::string text(key);
  text += "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  unsigned char encoded[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(n));
}

// The request the WebSocket layer is given: it only needs to pass that
// layer's own (stricter) checks, which ours above already stand for.
http::Request normalized_upgrade(const http::Request& request) {
  http::Request copy{http::bhttp::verb::get, request.target(), 11};
  copy.set(field::host, first(request, field::host).value_or("127.0.0.1"));
  copy.set(field::connection, "upgrade");
  copy.set(field::upgrade, "websocket");
  copy.set(field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  copy.set(field::sec_websocket_version, "13");
  return copy;
}

}  // namespace

asio::awaitable<std::optional<http::Response>> events_socket_handler(http::StatePtr state, http::Request request,
                                                                     http::UpgradeConnection& connection) {
  if (auto refusal = upgrade_refusal(request)) co_return refusal;

  std::optional<EventsUpstream> main_pc;
  {
    const auto held = co_await state->pairing.hold_current();
    if (const auto& paired = held.paired) {
      main_pc = EventsUpstream{paired->hosts(), paired->port(), paired->fingerprint(), paired->device_token(),
                               paired->preferred_host.load(std::memory_order_relaxed), state->pairing.connect_events};
    }
  }
  state.reset();
  if (!main_pc) co_return error_response(503, "KESTA_NOT_PAIRED", NOT_PAIRED_MESSAGE);

  http::Response switching{http::bhttp::status::switching_protocols, 11};
  switching.set(field::connection, "upgrade");
  switching.set(field::upgrade, "websocket");
  switching.set(field::sec_websocket_accept, websocket_accept(*first(request, field::sec_websocket_key)));
  connection.decorate(switching.base());

  // The task gets the connection on a strand of its own: its two directions
  // and the WebSocket layer's own replies then never run at the same time.
  // The strand sits straight on the worker context, not on the connection's
  // strand: a strand over a strand pays both queues on every completion.
  const auto inner = [](const asio::any_io_executor& ex) -> asio::any_io_executor {
    if (const auto* outer = ex.target<asio::strand<asio::io_context::executor_type>>())
      return outer->get_inner_executor();
    if (const auto* outer = ex.target<asio::strand<asio::any_io_executor>>()) return outer->get_inner_executor();
    return ex;
  }(connection.stream.get_executor());
  const asio::any_io_executor strand = http::strand_on(inner);
  boost::system::error_code ec;
  auto& socket = connection.stream.socket();
  const auto protocol = socket.local_endpoint(ec).protocol();
  const auto handle = ec ? -1 : socket.release(ec);
  if (ec || handle < 0)
    co_return http::plain_text(426, NO_UPGRADE_STATE);
  connection.taken = true;

  PendingClient pending{asio::ip::tcp::socket(strand, protocol, handle), {}, std::move(switching),
                        normalized_upgrade(request)};
  const auto buffered = connection.buffer.data();
  pending.buffered.assign(static_cast<const char*>(buffered.data()), buffered.size());
  connection.buffer.consume(connection.buffer.size());

  asio::co_spawn(strand, relay_events_socket(std::move(pending), std::move(*main_pc)),
                 [slot = std::move(connection.slot)](std::exception_ptr) {
                   /* the interface sees its socket close; nothing to report */
                 });
  co_return std::nullopt;
}

}  // namespace vendaro::relay
