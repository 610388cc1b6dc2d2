#pragma once
#include <nlohmann/json.hpp>

#include "pairing/pairing.h"
#include "pairing/pairing_state.h"
#include "relay/http/types.h"

namespace vendaro::pairing {

// The relay's view of a pairing (null: {"paired":false}). Never shows the
// device id or token.
nlohmann::json pairing_view(const Pairing* pairing);

boost::asio::awaitable<relay::http::Response> get_status(PairingPtr state, relay::http::Request request);
boost::asio::awaitable<relay::http::Response> forget_pairing(PairingPtr state,
                                                             relay::http::Request request);

}  // namespace vendaro::pairing
