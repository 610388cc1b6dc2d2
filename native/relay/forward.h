#pragma once
#include <cstddef>

#include "relay/http/types.h"

namespace vendaro::relay {

// Largest request body forwarded to the main PC.
inline constexpr std::size_t FORWARD_BODY_LIMIT = 26'214'400;

// 413 TOO_LARGE: a body over the limit, or one that could not be read.
http::Response forward_body_rejected();

// The catch-all: every request no relay route claims goes to the main PC.
boost::asio::awaitable<http::Response> forward_to_main_pc(http::StatePtr state, http::Request request);

}  // namespace vendaro::relay
