/*
 * Answers 503 when no main PC is paired; otherwise runs a rediscovery and returns the pairing's
 * view with whether it was found.
 */
#include "pairing/find_route.h"

#include "pairing/pairing_state.h"
#include "pairing/rediscovery.h"
#include "pairing/status_routes.h"
#include "relay/error_response.h"

namespace vendaro::pairing {

boost::asio::awaitable<relay::http::Response> find_main_pc(PairingPtr state, relay::http::Request) {
  {
    auto slot = co_await state->main_pc.read();
    if (!*slot) co_return relay::error_response(503, "KESTA_NOT_PAIRED", relay::NOT_PAIRED_MESSAGE);
  }
  const bool found = co_await rediscover_main_pc(state, true);
  nlohmann::json view;
  {
    // Read anew: the slot was not held during the search and may have changed.
    auto slot = co_await state->main_pc.read();
    view = pairing_view(slot->get());
  }
  view["found"] = found;
  co_return relay::json_answer(view);
}

}  // namespace vendaro::pairing
