#pragma once
#include <string>
#include <variant>

#include "pairing/main_pc_client.h"
#include "pairing/pairing_state.h"
#include "relay/http/types.h"

namespace vendaro::pairing {

boost::asio::awaitable<relay::http::Response> pair_with_main_pc(PairingPtr state, relay::http::Request request, nlohmann::json body);

// The fields of a pairing that the main PC's answer to the pairing request
// gives.
struct PairAnswer {
  std::string deviceId, kind, name, restaurantName, deviceToken;
};

// Reads the main PC's answer to the pairing request: the pairing's fields,
// or the answer to give the interface instead (the main PC's own failure,
// NOT_A_KESTA_CODE, or a missing device key).
std::variant<PairAnswer, relay::http::Response> read_pair_answer(const MainPcAnswer& answer);

}  // namespace vendaro::pairing
