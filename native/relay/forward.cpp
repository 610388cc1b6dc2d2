// Placeholder until forwarding lands: every unclaimed request is refused.
#include "relay/forward.h"

#include "relay/error_response.h"

namespace vendaro::relay {

http::Response forward_body_rejected() { return error_response(413, "TOO_LARGE", "The request is too large."); }

boost::asio::awaitable<http::Response> forward_to_main_pc(http::StatePtr, http::Request) {
  co_return error_response(503, "KESTA_NOT_PAIRED", "This PC is not paired with the main PC yet.");
}

}  // namespace vendaro::relay
