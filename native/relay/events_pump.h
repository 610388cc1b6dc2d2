#pragma once
// Messages both ways between the interface's WebSocket and the main PC's.
#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "relay/events_stream.h"
#include "relay/pairing_link.h"

namespace vendaro::relay {

// No permessage-deflate: the relay offers and accepts no extension.
using ClientSocket = boost::beast::websocket::stream<EventStream<boost::beast::tcp_stream>, false>;
using UpstreamSocket = boost::beast::websocket::stream<EventStream<MainPcTlsStream>, false>;

// The settings both relayed sockets share (limits, one frame per message).
void apply_event_socket_settings(ClientSocket& socket);
void apply_event_socket_settings(UpstreamSocket& socket);

// Text, binary, ping and pong go across; a close frame, an error or the end
// of either stream ends that direction, which then closes the socket it was
// writing to. Returns as soon as one direction has finished; the other is
// abandoned and sends nothing more, but messages it had passed on that were
// held back to leave with the next one are still written (for 2 s at most).
boost::asio::awaitable<void> pump_both_directions(ClientSocket& client, UpstreamSocket& upstream);

}  // namespace vendaro::relay
