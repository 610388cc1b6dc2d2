#pragma once
#include "relay/http/types.h"

namespace vendaro::relay {

// The relay's routes in table order, with forwarding as the catch-all.
http::RouteTable build_route_table();

}  // namespace vendaro::relay
