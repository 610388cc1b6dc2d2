/*
 * Assembles the station from its data folder and serves it on a relay runtime. The print helper,
 * pairing state and owed record are created first, then handed to the relay state and the route
 * table, which share the same pairing. The thread body creates the runtime and reports exceptions,
 * so they do not escape and end the process.
 */
#include "station/station_thread.h"

#include <cstdio>
#include <exception>
#include <optional>

#include "pairing/pairing_state.h"
#include "pairing/pairing_store.h"
#include "printing/find_print_helper.h"
#include "printing/helper_runner.h"
#include "relay/relay_state.h"
#include "station/pairing_for_relay.h"
#include "station/station_routes.h"

namespace vendaro::station {

void run_station(relay::RelayRuntime& runtime, const std::filesystem::path& data_dir, relay::RelayOptions options,
                 StationOptions station) {
  auto local = std::make_shared<printing::LocalPrinting>();
  local->data_dir = data_dir;
  // The outer optional tells "not given" from "given as null": a null helper is taken as it is and
  // no search is made.
  if (station.print_helper) {
    local->helper = *station.print_helper;
  } else if (auto helper = printing::find_print_helper()) {
    local->helper = std::make_shared<printing::PrintHelper>(*helper);
  }
  const auto hosts = runtime.workers();
  // One pool serves both the pairing state and the relay state.
  const auto blocking = station.blocking ? station.blocking : std::make_shared<relay::BlockingPool>();
  auto pairing_state = std::make_shared<pairing::PairingState>(data_dir, pairing::load_pairing(data_dir, hosts),
                                                               options.rescan, hosts, blocking);
  // Runs before the service exists, so the callback sees the pairing before any request can.
  if (station.on_pairing) station.on_pairing(pairing_state);
  relay::RelayService service;
  service.state = std::make_shared<relay::RelayState>(pairing_for_relay(pairing_state), blocking);
  auto owed_record = std::make_shared<owed::OwedRecord>(data_dir);
  service.routes = std::make_shared<const relay::http::RouteTable>(
      station_routes(pairing_state, std::move(local), std::move(owed_record)));
  runtime.run(std::move(service), std::move(options));
}

void station_thread(std::filesystem::path data_dir) {
  std::optional<relay::RelayRuntime> runtime;
  try {
    // Kept in its own try block so that a failed start is reported differently from a relay that
    // stopped later.
    runtime.emplace();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Vendaro: could not start the relay: %s\n", e.what());
    return;
  }
  try {
    run_station(*runtime, data_dir, relay::RelayOptions{});
  } catch (const std::exception& e) {
    relay::report_relay_stopped(e.what());
  }
}

}  // namespace vendaro::station
