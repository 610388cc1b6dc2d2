#pragma once
// What a relay run is given besides its routes and state. The program uses
// the defaults; tests put in their own port, clock and adapters.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net_adapters.h"
#include "relay/http/server_limits.h"
#include "relay/origins.h"

namespace vendaro::relay {

struct RelayState;

// Where rediscovery takes the time and this PC's addresses from.
struct RescanSources {
  // Monotonic clock of the rescan cool-down.
  std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
  // This PC's addresses, whose private /24 networks a rescan searches.
  std::function<std::vector<platform::AdapterAddress>()> adapters = platform::list_adapter_addresses;
};

struct RelayOptions {
  std::string address = "127.0.0.1";
  std::uint16_t port = RELAY_PORT;  // 0 binds any free port (tests)
  // Called on the relay thread once the port listens, with the bound port.
  std::function<void(std::uint16_t)> on_listening;
  // Called on the relay thread with the shared state before the port listens.
  std::function<void(std::shared_ptr<RelayState>)> on_state;
  // Handed to the station's pairing when it is built (rediscovery).
  RescanSources rescan;
  // What the HTTP server allows a client.
  http::ServerLimits server_limits;
};

}  // namespace vendaro::relay
