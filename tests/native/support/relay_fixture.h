#pragma once
// The station's real relay on a free loopback port, on its own threads, for tests.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "pairing/pairing_state.h"
#include "relay/relay_options.h"
#include "relay/relay_state.h"
#include "relay/serve_relay.h"
#include "station/station_thread.h"

namespace vendaro::test {

class RunningRelay {
 public:
  explicit RunningRelay(std::filesystem::path data_dir, relay::RelayOptions options = {},
                        station::StationOptions station = {});
  ~RunningRelay();
  RunningRelay(const RunningRelay&) = delete;
  RunningRelay& operator=(const RunningRelay&) = delete;

  std::uint16_t port() const { return port_; }
  std::shared_ptr<relay::RelayState> state() const { return state_; }
  // The station's pairing: its slot, rescan record and client hosts.
  vendaro::pairing::PairingPtr pairing() const { return pairing_; }
  // The contexts of the relay's worker threads (a test may hold them busy).
  std::vector<boost::asio::io_context*> workers() const { return runtime_.workers(); }

 private:
  relay::RelayRuntime runtime_;
  std::thread thread_;
  std::uint16_t port_ = 0;
  std::shared_ptr<relay::RelayState> state_;
  vendaro::pairing::PairingPtr pairing_;
};

}  // namespace vendaro::test
