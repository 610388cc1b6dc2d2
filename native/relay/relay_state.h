#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "pairing/main_pc_client.h"
#include "pairing/paired_main_pc.h"
#include "relay/blocking_pool.h"
#include "relay/fair_rw_lock.h"
#include "relay/relay_options.h"

namespace vendaro::relay {

// The relay's shared state: built once before the port is bound and shared by
// every handler. Only the contents of main_pc and last_rescan change.
struct RelayState {
  RelayState(std::filesystem::path data_dir, std::shared_ptr<pairing::PairedMainPc> paired,
             RescanSources rescan, pairing::ClientHosts client_hosts = {})
      : data_dir(std::move(data_dir)),
        main_pc(std::move(paired)),
        rescan(std::move(rescan)),
        client_hosts(std::move(client_hosts)) {}

  const std::filesystem::path data_dir;
  // The paired main PC, or null while unpaired.
  AsyncRwLock<std::shared_ptr<pairing::PairedMainPc>> main_pc;
  // When the last rescan for the main PC ended; taken only by rediscovery,
  // always before main_pc.
  AsyncMutex<std::optional<std::chrono::steady_clock::time_point>> last_rescan;

  const std::shared_ptr<BlockingPool> blocking = std::make_shared<BlockingPool>();
  const RescanSources rescan;
  // The relay's worker contexts, for the main-PC clients built while serving.
  const pairing::ClientHosts client_hosts;
};

}  // namespace vendaro::relay
