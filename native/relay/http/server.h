#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include "relay/http/body_budget.h"
#include "relay/http/open_connections.h"
#include "relay/http/server_limits.h"
#include "relay/http/types.h"

namespace vendaro::relay::http {

// What every connection of one server shares.
struct Server {
  Server(ServerLimits limits, std::shared_ptr<const RouteTable> table, StatePtr state, std::uint16_t port);

  const ServerLimits limits;
  const std::shared_ptr<const RouteTable> table;
  const StatePtr state;
  const std::uint16_t port;  // the one a request's Host must name
  const ConnectionCaps caps;
  OpenConnections connections;
  BodyBudget bodies;

  // A place for one more event socket, held while it is open; none at the
  // cap.
  std::shared_ptr<void> event_socket_slot();

 private:
  // Shared with the slots, which may outlive the server.
  std::shared_ptr<std::atomic<std::size_t>> event_sockets_ = std::make_shared<std::atomic<std::size_t>>(0);
};

// Accepts connections until the acceptor fails for good; each connection is
// served on one of `workers`, in turn: executors of contexts that one thread
// each runs. Returns the error that ended serving.
boost::asio::awaitable<boost::system::error_code> serve_connections(
    boost::asio::ip::tcp::acceptor& acceptor, std::vector<boost::asio::any_io_executor> workers,
    std::shared_ptr<Server> server);

// One connection's requests, in order, until either side closes, a limit
// runs out or the connection is handed over (an event socket).
boost::asio::awaitable<void> serve_connection(boost::asio::ip::tcp::socket socket, std::shared_ptr<Server> server);

}  // namespace vendaro::relay::http
