/*
 * Builds the station's route table, binding each handler to the part of the station it works on.
 * Small wrappers turn handlers that take a pairing, printing or owed pointer into the shape the
 * table stores. Those pointers are captured by value, so the table shares them after this function
 * returns. Table order matters: the relay's routes include a catch-all and go in last.
 */
#include "station/station_routes.h"

#include "owed/owed_routes.h"
#include "pairing/find_route.h"
#include "pairing/pair_route.h"
#include "pairing/probe_route.h"
#include "pairing/status_routes.h"
#include "printing/printing_routes.h"
#include "relay/relay_routes.h"

namespace vendaro::station {

relay::http::RouteTable station_routes(pairing::PairingPtr pairing,
                                       std::shared_ptr<const printing::LocalPrinting> printing,
                                       std::shared_ptr<owed::OwedRecord> owed_record) {
  namespace http = relay::http;
  using bhttp = http::bhttp::verb;
  using http::BodyKind;
  http::RouteTable table;
  // A route fills one of the handler slots: this helper sets the one without a body and a limit of
  // 0, while json sets the next one with JSON_BODY_LIMIT.
  auto plain = [&](bhttp method, const char* path, http::Handler handler) {
    table.routes.push_back(http::Route{method, path, BodyKind::none, 0, std::move(handler), {}, {}});
  };
  auto json = [&](bhttp method, const char* path, http::JsonHandler handler) {
    table.routes.push_back(
        http::Route{method, path, BodyKind::json, http::JSON_BODY_LIMIT, {}, std::move(handler), {}});
  };
  // The pairing routes get the station's pairing in place of the relay state.
  auto with_pairing = [pairing](auto route) {
    return [pairing, route](http::StatePtr, http::Request request, auto... body) {
      return route(pairing, std::move(request), std::move(body)...);
    };
  };
  plain(bhttp::get, "/kesta/status", with_pairing(pairing::get_status));
  // Probing is registered unwrapped, since it takes no pairing and already has the handler's
  // shape.
  json(bhttp::post, "/kesta/probe", pairing::probe_main_pc);
  json(bhttp::post, "/kesta/pair", with_pairing(pairing::pair_with_main_pc));
  plain(bhttp::post, "/kesta/forget", with_pairing(pairing::forget_pairing));
  plain(bhttp::post, "/kesta/find", with_pairing(pairing::find_main_pc));
  // The printing routes get their part of the station with every call.
  auto with_printing = [printing](auto route) {
    return [printing, route](http::StatePtr state, http::Request request, auto... body) {
      return route(printing, std::move(state), std::move(request), std::move(body)...);
    };
  };
  plain(bhttp::get, "/kesta/printers", with_printing(printing::list_printers));
  plain(bhttp::get, "/kesta/paper", with_printing(printing::probe_paper));
  plain(bhttp::get, "/kesta/settings", with_printing(printing::get_settings));
  json(bhttp::put, "/kesta/settings", with_printing(printing::save_settings));
  json(bhttp::post, "/kesta/print", with_printing(printing::print_bill_handler));
  // So do the routes of the record of money still owed, with the record.
  auto with_owed = [owed_record](auto route) {
    return [owed_record, route](http::StatePtr state, http::Request request, auto... body) {
      return route(owed_record, std::move(state), std::move(request), std::move(body)...);
    };
  };
  plain(bhttp::get, "/kesta/owed", with_owed(owed::get_owed));
  json(bhttp::put, "/kesta/owed", with_owed(owed::put_owed));
  plain(bhttp::delete_, "/kesta/owed", with_owed(owed::delete_owed));
  // Station routes added after this call would come behind the catch-all, which would then take
  // their requests.
  relay::add_relay_routes(table);
  return table;
}

}  // namespace vendaro::station
