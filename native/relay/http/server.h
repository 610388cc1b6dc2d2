#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include "relay/http/types.h"

namespace vendaro::relay::http {

// Accepts connections until the acceptor fails for good; each connection is
// served on one of `workers`, in turn: executors of contexts that one thread
// each runs. Returns the error that ended serving.
boost::asio::awaitable<boost::system::error_code> serve_connections(
    boost::asio::ip::tcp::acceptor& acceptor, std::vector<boost::asio::any_io_executor> workers,
    std::shared_ptr<const RouteTable> table, StatePtr state, std::uint16_t port);

// One connection's requests, in order, until either side closes.
boost::asio::awaitable<void> serve_connection(boost::asio::ip::tcp::socket socket,
                                              std::shared_ptr<const RouteTable> table, StatePtr state,
                                              std::uint16_t port);

}  // namespace vendaro::relay::http
