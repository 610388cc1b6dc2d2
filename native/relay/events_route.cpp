// Placeholder until the event socket relay lands.
#include "relay/events_route.h"

#include "relay/error_response.h"

namespace vendaro::relay {

boost::asio::awaitable<std::optional<http::Response>> events_socket_handler(http::StatePtr, http::Request,
                                                                            http::UpgradeConnection&) {
  co_return error_response(503, "KESTA_NOT_PAIRED", "This PC is not paired with the main PC yet.");
}

}  // namespace vendaro::relay
