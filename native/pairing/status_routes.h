#pragma once
#include <nlohmann/json.hpp>

#include "pairing/pairing.h"
#include "pairing/pairing_state.h"
#include "relay/http/types.h"

namespace vendaro::pairing {

// The relay's view of a pairing (null: {"paired":false}). Never shows the
// device id or token.
nlohmann::json pairing_view(const Pairing* pairing);
// The view of the slot's pairing, with `saveError` when pairing.json does not
// hold it.
nlohmann::json pairing_view(const PairedMainPc* paired);

boost::asio::awaitable<relay::http::Response> get_status(PairingPtr state, relay::http::Request request);
// {"paired":false} once pairing.json is gone; 500 KESTA_SAVE_FAILED, still
// paired, when the file cannot be deleted.
boost::asio::awaitable<relay::http::Response> forget_pairing(PairingPtr state,
                                                             relay::http::Request request);

}  // namespace vendaro::pairing
