/*
 * Builds the JSON answers about the current pairing. Both routes answer through pairing_view, so
 * an unpaired PC gets the same body whether it asked for the status or has just forgotten its
 * pairing.
 */
#include "pairing/status_routes.h"

#include "pairing/current_pairing.h"
#include "pairing/pairing_state.h"
#include "relay/error_response.h"

namespace vendaro::pairing {

nlohmann::json pairing_view(const Pairing* pairing) {
  nlohmann::json view = nlohmann::json::object();
  view["paired"] = pairing != nullptr;
  if (pairing) {
    view["fingerprint"] = pairing->fingerprint;
    view["hosts"] = pairing->hosts;
    view["kind"] = pairing->kind;
    view["name"] = pairing->name;
    view["port"] = pairing->port;
    view["restaurantName"] = pairing->restaurantName;
  }
  return view;
}

nlohmann::json pairing_view(const PairedMainPc* paired) {
  auto view = pairing_view(paired ? &paired->pairing : nullptr);
  if (paired && paired->save_error) view["saveError"] = *paired->save_error;
  return view;
}

boost::asio::awaitable<relay::http::Response> get_status(PairingPtr state, relay::http::Request) {
  nlohmann::json view;
  {
    // The view is a copy made under read access, which ends with this block, so the response is
    // built without keeping a writer waiting.
    auto slot = co_await state->main_pc.read();
    view = pairing_view(slot->get());
  }
  co_return relay::json_answer(view);
}

boost::asio::awaitable<relay::http::Response> forget_pairing(PairingPtr state, relay::http::Request) {
  if (auto error = co_await forget_current_pairing(std::move(state)))
    co_return relay::error_response(500, "KESTA_SAVE_FAILED",
                                    "The pairing could not be removed from this PC: " + *error + ".");
  // The cast picks the overload: a bare nullptr would fit both and not compile.
  co_return relay::json_answer(pairing_view(static_cast<const Pairing*>(nullptr)));
}

}  // namespace vendaro::pairing
