#pragma once
// A relay with a pairing installed by the test, talking to stand-in main PCs.
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pairing/main_pc_client.h"
#include "pairing/paired_main_pc.h"
#include "pairing/pairing_state.h"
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
  explicit Station(relay::RelayOptions options = without_adapters(), station::StationOptions station = {});
  TempDir dir;
  RunningRelay relay;

  // Saves pairing.json too when `save`. Returns what was installed.
  std::shared_ptr<pairing::PairedMainPc> install(pairing::Pairing pairing, bool save = true,
                                                 pairing::MainPcClientLimits limits = {});
  std::shared_ptr<pairing::PairedMainPc> slot();
  bool file_exists() const;
  // pairing.json's record (token still protected); throws when unreadable.
  pairing::Pairing stored() const;
  // The view of what a restart would load from pairing.json, and the view
  // GET /kesta/status answers now: the two must agree.
  std::string view_on_disk() const;
  std::string view_answered();
  // POST /kesta/pair with the main PC at 127.0.0.1:`port`; the status.
  unsigned pair(std::uint16_t port, const std::string& fingerprint);
};

// Read access to the pairing slot held as a forward in flight holds it,
// until released: writers queue behind it in the order they ask.
class HeldForward {
 public:
  explicit HeldForward(pairing::PairingPtr state);
  ~HeldForward();
  void release();

 private:
  std::promise<void> holding_;
  std::promise<void> release_;
  std::thread thread_;
};

// Waits until `count` requests queue on the pairing slot's lock.
bool writers_waiting(pairing::PairingState& state, std::size_t count);

// A clock the test moves by hand.
struct ManualClock {
  std::atomic<std::chrono::steady_clock::duration> offset{};
  std::chrono::steady_clock::time_point base = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point now() const { return base + offset.load(); }
};

}  // namespace vendaro::test
