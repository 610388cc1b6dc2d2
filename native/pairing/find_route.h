#pragma once
#include "relay/http/types.h"

namespace vendaro::pairing {

boost::asio::awaitable<relay::http::Response> find_main_pc(relay::http::StatePtr state, relay::http::Request request);

}  // namespace vendaro::pairing
