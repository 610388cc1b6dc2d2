#pragma once
// The relay of one accepted event socket: the interface's connection taken
// over from the HTTP server, a WebSocket to the main PC, and the pump between.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "relay/http/types.h"
#include "relay/pairing_link.h"

namespace vendaro::relay {

// The interface's connection once its upgrade request has been accepted. The
// socket belongs to the executor the relay task runs on.
struct PendingClient {
  boost::asio::ip::tcp::socket socket;
  std::string buffered;             // bytes the HTTP server read past the request
  http::Response switching;         // the 101 answer, written by the task first
  http::Request upgrade_request;    // what the WebSocket layer is given to accept
};

// The paired main PC as an event socket reaches it, copied when the socket
// is accepted.
struct EventsUpstream {
  std::vector<std::string> hosts;
  std::uint16_t port = 0;
  std::string fingerprint;
  std::string device_token;
  std::size_t preferred_host = 0;
  ConnectEvents connect;
};

// Writes the 101, connects to the main PC (each address once, from
// `preferred_host`), then relays messages until either side ends. Reports
// nothing: a failure shows only as the interface's socket closing.
boost::asio::awaitable<void> relay_events_socket(PendingClient client, EventsUpstream main_pc);

// The X-Device-Token value may be sent when it holds no control byte but tab.
bool valid_device_token_header(std::string_view token);

// "wss://{host}:{port}/api/v1/events" makes a request only when the host is a
// bracketed IPv6 literal or a registered name / IPv4 text without ':'.
bool url_host_usable(std::string_view host);

}  // namespace vendaro::relay
