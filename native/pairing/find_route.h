/*
 * Declares the coroutine that answers a request to find the main PC.
 */
#pragma once
#include "pairing/pairing_state.h"
#include "relay/http/types.h"

namespace vendaro::pairing {

boost::asio::awaitable<relay::http::Response> find_main_pc(PairingPtr state, relay::http::Request request);

}  // namespace vendaro::pairing
