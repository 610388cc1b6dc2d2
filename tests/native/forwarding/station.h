#pragma once
// A relay with a pairing installed by the test, talking to stand-in main PCs.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "pairing/main_pc_client.h"
#include "pairing/paired_main_pc.h"
#include "relay/relay_options.h"
#include "support/relay_fixture.h"
#include "support/temp_dir.h"
#include "support/test_certs.h"

namespace vendaro::test {

// No adapters: a rescan of such a relay has no candidate and sends nothing.
relay::RelayOptions without_adapters();

pairing::Pairing pairing_for(const TestCert& cert, std::vector<std::string> hosts, std::uint16_t port,
                             std::string device_id = "device-1");

struct Station {
  explicit Station(relay::RelayOptions options = without_adapters());
  TempDir dir;
  RunningRelay relay;

  // Saves pairing.json too when `save`. Returns what was installed.
  std::shared_ptr<pairing::PairedMainPc> install(pairing::Pairing pairing, bool save = true,
                                                 pairing::MainPcClientLimits limits = {});
  std::shared_ptr<pairing::PairedMainPc> slot();
  bool file_exists() const;
  // pairing.json's record (token still protected); throws when unreadable.
  pairing::Pairing stored() const;
};

// A clock the test moves by hand.
struct ManualClock {
  std::atomic<std::chrono::steady_clock::duration> offset{};
  std::chrono::steady_clock::time_point base = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point now() const { return base + offset.load(); }
};

}  // namespace vendaro::test
