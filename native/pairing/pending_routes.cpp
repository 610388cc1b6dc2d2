// Placeholders for the pairing routes that are still being built.
#include "pairing/pair_route.h"
#include "pairing/probe_route.h"
#include "relay/error_response.h"

namespace vendaro::pairing {

// Answers at once with a fixed 501, as does the overload below. Neither reads its parameters, so
// even a malformed body gets this answer, and no connection is opened and no pairing is changed.
boost::asio::awaitable<relay::http::Response> probe_main_pc(relay::http::StatePtr, relay::http::Request,
                                                            nlohmann::json) {
  co_return relay::error_response(501, "KESTA_ERROR", "Not built yet.");
}
boost::asio::awaitable<relay::http::Response> pair_with_main_pc(relay::http::StatePtr, relay::http::Request,
                                                                nlohmann::json) {
  co_return relay::error_response(501, "KESTA_ERROR", "Not built yet.");
}

}  // namespace vendaro::pairing
