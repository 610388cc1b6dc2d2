#pragma once
#include "relay/http/types.h"

namespace vendaro::relay {

// GET /api/v1/events: the event socket relayed to the main PC.
boost::asio::awaitable<std::optional<http::Response>> events_socket_handler(http::StatePtr state,
                                                                            http::Request request,
                                                                            http::UpgradeConnection& connection);

}  // namespace vendaro::relay
