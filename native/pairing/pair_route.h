#pragma once
#include "relay/http/types.h"

namespace vendaro::pairing {

boost::asio::awaitable<relay::http::Response> pair_with_main_pc(relay::http::StatePtr state, relay::http::Request request, nlohmann::json body);

}  // namespace vendaro::pairing
