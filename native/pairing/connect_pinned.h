#pragma once
// One TCP connection and TLS handshake to a main-PC address under the pinned
// trust, each step with its own time limit. Used by the probe, rediscovery
// and the upstream event socket.
#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "pairing/tls_trust.h"
#include "relay/pairing_link.h"

namespace vendaro::pairing {

using PinnedTlsStream = relay::MainPcTlsStream;

struct ConnectLimits {
  // Resolving a host name and the TCP connection.
  std::chrono::milliseconds connect{6000};
  // The TLS handshake, counted afresh when it starts.
  std::chrono::milliseconds handshake{6000};
};

struct ConnectFailure {
  enum class Stage { connect, server_name, handshake } stage;
  bool timed_out = false;
  // The system's or TLS library's text; for a refused pin CERTIFICATE_CHANGED;
  // for Stage::server_name the whole "\"{}\" is not a valid address".
  std::string text;
};

using ConnectResult = std::variant<std::unique_ptr<PinnedTlsStream>, ConnectFailure>;

// TCP connect (every resolved address in turn), server name, TLS handshake
// with `config`. The stream comes back with no time limit set.
boost::asio::awaitable<ConnectResult> connect_pinned(std::string host, std::uint16_t port,
                                                      TlsClientConfig config, ConnectLimits limits = {});

// The upstream connection of an event socket: connect_pinned with the
// default limits, the send limit of every main-PC connection set; null when
// it fails.
boost::asio::awaitable<std::unique_ptr<PinnedTlsStream>> connect_for_events(std::string host, std::uint16_t port,
                                                                            std::string fingerprint);

}  // namespace vendaro::pairing
