/*
 * Appends the event socket to whatever routes the table already holds, but overwrites its
 * fallback, so a catch-all set earlier is lost.
 */
#include "relay/relay_routes.h"

#include "relay/events_route.h"
#include "relay/forward.h"

namespace vendaro::relay {

void add_relay_routes(http::RouteTable& table) {
  table.routes.push_back(
      http::Route{http::bhttp::verb::get, "/api/v1/events", http::BodyKind::none, 0, {}, {}, events_socket_handler});
  table.fallback.body_limit = FORWARD_BODY_LIMIT;
  table.fallback.body_rejected = forward_body_rejected;
  table.fallback.handler = forward_to_main_pc;
}

}  // namespace vendaro::relay
