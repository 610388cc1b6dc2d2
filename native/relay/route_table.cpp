/*
 * Builds the complete table from empty: local helpers append the routes, each filling the handler
 * slot that fits its body kind, and the event socket is appended directly because it needs the
 * upgrade slot. Setting the fallback last is only a matter of layout, since it is a separate
 * member and not a route.
 */
#include "relay/route_table.h"

#include "pairing/find_route.h"
#include "pairing/pair_route.h"
#include "pairing/probe_route.h"
#include "pairing/status_routes.h"
#include "printing/printing_routes.h"
#include "relay/events_route.h"
#include "relay/forward.h"

namespace vendaro::relay {

http::RouteTable build_route_table() {
  using bhttp = http::bhttp::verb;
  using http::BodyKind;
  http::RouteTable table;
  // The limit of 0 has no effect here, as body_limit counts for raw bodies only.
  auto plain = [&](bhttp method, const char* path, http::Handler handler) {
    table.routes.push_back(http::Route{method, path, BodyKind::none, 0, std::move(handler), {}, {}});
  };
  auto json = [&](bhttp method, const char* path, http::JsonHandler handler) {
    table.routes.push_back(http::Route{method, path, BodyKind::json, http::JSON_BODY_LIMIT, {}, std::move(handler), {}});
  };
  plain(bhttp::get, "/kesta/status", pairing::get_status);
  json(bhttp::post, "/kesta/probe", pairing::probe_main_pc);
  json(bhttp::post, "/kesta/pair", pairing::pair_with_main_pc);
  plain(bhttp::post, "/kesta/forget", pairing::forget_pairing);
  plain(bhttp::post, "/kesta/find", pairing::find_main_pc);
  plain(bhttp::get, "/kesta/printers", printing::list_printers);
  plain(bhttp::get, "/kesta/paper", printing::probe_paper);
  plain(bhttp::get, "/kesta/settings", printing::get_settings);
  // Shares its path with the GET above, so the method has to tell them apart.
  json(bhttp::put, "/kesta/settings", printing::save_settings);
  json(bhttp::post, "/kesta/print", printing::print_bill_handler);
  table.routes.push_back(http::Route{bhttp::get, "/api/v1/events", BodyKind::none, 0, {}, {}, events_socket_handler});

  table.fallback.body_limit = FORWARD_BODY_LIMIT;
  table.fallback.body_rejected = forward_body_rejected;
  table.fallback.handler = forward_to_main_pc;
  return table;
}

}  // namespace vendaro::relay
