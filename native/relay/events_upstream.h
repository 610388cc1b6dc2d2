#pragma once
// The relay's WebSocket to the main PC: its opening handshake. Apart from
// the interface's side, so the two compile side by side (each takes minutes).
#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "relay/events_pump.h"

namespace vendaro::relay {

// One opening handshake over a connected TLS stream to `host`: with the
// device token when it may be sent, and no subprotocol. Empty when the host
// cannot be put in the URL or the main PC refused.
boost::asio::awaitable<std::unique_ptr<UpstreamSocket>> open_upstream(std::unique_ptr<MainPcTlsStream> tls,
                                                                      const std::string& host, std::uint16_t port,
                                                                      const std::string& token);

}  // namespace vendaro::relay
