#pragma once
// The station's pairing as pairing's routes, rediscovery and the relay's
// link share it: built once before the relay's port is bound.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "pairing/main_pc_client.h"
#include "pairing/paired_main_pc.h"
#include "relay/blocking_pool.h"
#include "relay/fair_rw_lock.h"
#include "relay/pairing_link.h"
#include "relay/relay_options.h"

namespace vendaro::pairing {

// Only the contents of main_pc and last_rescan change.
struct PairingState {
  PairingState(std::filesystem::path data_dir, std::shared_ptr<PairedMainPc> paired, relay::RescanSources rescan,
               ClientHosts client_hosts = {},
               std::shared_ptr<relay::BlockingPool> blocking = std::make_shared<relay::BlockingPool>())
      : data_dir(std::move(data_dir)),
        main_pc(std::move(paired)),
        rescan(std::move(rescan)),
        client_hosts(std::move(client_hosts)),
        blocking(std::move(blocking)) {}

  const std::filesystem::path data_dir;
  // The paired main PC, or null while unpaired. Changed only through
  // current_pairing.h, together with pairing.json.
  relay::AsyncRwLock<std::shared_ptr<PairedMainPc>> main_pc;
  // When the last rescan for the main PC ended; taken only by rediscovery,
  // always before main_pc.
  relay::AsyncMutex<std::optional<std::chrono::steady_clock::time_point>> last_rescan;

  const relay::RescanSources rescan;
  // The relay's worker contexts, for the main-PC clients built while serving.
  const ClientHosts client_hosts;
  // Where pairing.json is saved and removed (current_pairing.h), so that no
  // relay worker waits on the disk.
  const std::shared_ptr<relay::BlockingPool> blocking;
};

using PairingPtr = std::shared_ptr<PairingState>;

// Read access to the current pairing, as the relay holds it while forwarding.
boost::asio::awaitable<relay::PairingHold> hold_current_pairing(PairingPtr state);

}  // namespace vendaro::pairing
