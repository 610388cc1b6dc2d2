#include "station/station_thread.h"

#include <cstdio>
#include <exception>
#include <optional>

#include "pairing/pairing_store.h"
#include "printing/find_print_helper.h"
#include "printing/helper_runner.h"
#include "relay/relay_state.h"
#include "station/station_routes.h"

namespace vendaro::station {

std::shared_ptr<relay::RelayState> station_state(const std::filesystem::path& data_dir,
                                                 const relay::RelayOptions& options) {
  printing::LocalPrinting local{data_dir, nullptr};
  if (auto helper = printing::find_print_helper()) local.helper = std::make_shared<printing::PrintHelper>(*helper);
  return std::make_shared<relay::RelayState>(data_dir, std::move(local), pairing::load_pairing(data_dir),
                                             options.rescan);
}

void run_station(relay::RelayRuntime& runtime, const std::filesystem::path& data_dir, relay::RelayOptions options) {
  relay::RelayService service;
  service.state = station_state(data_dir, options);
  service.routes = std::make_shared<const relay::http::RouteTable>(station_routes());
  runtime.run(std::move(service), std::move(options));
}

void station_thread(std::filesystem::path data_dir) {
  std::optional<relay::RelayRuntime> runtime;
  try {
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
