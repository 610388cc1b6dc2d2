#pragma once
#include "relay/http/types.h"

namespace vendaro::relay {

// Adds the relay's own routes to `table`: the event socket, and forwarding
// to the main PC as the catch-all.
void add_relay_routes(http::RouteTable& table);

}  // namespace vendaro::relay
