#pragma once
// The station's relay put together: the shared state from the data folder
// and every route. The program's relay thread and the test hosts start it here.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "pairing/pairing_state.h"
#include "printing/helper_runner.h"
#include "relay/relay_options.h"
#include "relay/serve_relay.h"

namespace vendaro::station {

struct StationOptions {
  // The print helper to use in place of the one found beside the program
  // (tests); a null one means none.
  std::optional<std::shared_ptr<printing::PrintHelper>> print_helper;
  // Called with the station's pairing before the relay starts (tests).
  std::function<void(pairing::PairingPtr)> on_pairing;
  // The pool for blocking work in place of a fresh one (tests).
  std::shared_ptr<relay::BlockingPool> blocking;
};

// Builds the station and serves it on `runtime` until binding fails or the
// runtime is stopped: the pairing saved in `data_dir` (none when it cannot be
// loaded), the print helper and every route.
void run_station(relay::RelayRuntime& runtime, const std::filesystem::path& data_dir, relay::RelayOptions options,
                 StationOptions station = {});

// Body of the relay thread: the station on 127.0.0.1:7421 with the given
// data folder until the process ends.
void station_thread(std::filesystem::path data_dir);

}  // namespace vendaro::station
