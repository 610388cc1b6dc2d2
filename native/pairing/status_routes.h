#pragma once
#include <nlohmann/json.hpp>

#include "pairing/pairing.h"
#include "relay/http/types.h"

namespace vendaro::pairing {

// The relay's view of a pairing (null: {"paired":false}). Never shows the
// device id or token.
nlohmann::json pairing_view(const Pairing* pairing);

boost::asio::awaitable<relay::http::Response> get_status(relay::http::StatePtr state, relay::http::Request request);
boost::asio::awaitable<relay::http::Response> forget_pairing(relay::http::StatePtr state,
                                                             relay::http::Request request);

}  // namespace vendaro::pairing
