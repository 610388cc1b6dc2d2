#pragma once
// The station's relay put together: the shared state from the data folder
// and every route. The program's relay thread and the test hosts start it here.
#include <filesystem>
#include <memory>

#include "relay/relay_options.h"
#include "relay/serve_relay.h"

namespace vendaro::station {

// The state at start: the pairing saved in `data_dir` (none when it cannot be
// loaded) and the print helper found beside the program.
std::shared_ptr<relay::RelayState> station_state(const std::filesystem::path& data_dir,
                                                 const relay::RelayOptions& options);

// Builds the station and serves it on `runtime` until binding fails or the
// runtime is stopped.
void run_station(relay::RelayRuntime& runtime, const std::filesystem::path& data_dir, relay::RelayOptions options);

// Body of the relay thread: the station on 127.0.0.1:7421 with the given
// data folder until the process ends.
void station_thread(std::filesystem::path data_dir);

}  // namespace vendaro::station
