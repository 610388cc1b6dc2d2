#include <cstdio>

#include "pairing/main_pc_client.h"
#include "pairing/pairing_state.h"
#include "pairing/pairing_store.h"
#include "pairing/rediscovery.h"

namespace vendaro::pairing {

namespace {

std::optional<std::string> first_address(const std::shared_ptr<PairedMainPc>& paired) {
  if (!paired || paired->pairing.hosts.empty()) return std::nullopt;
  return paired->pairing.hosts.front();
}

}  // namespace

boost::asio::awaitable<bool> rediscover_main_pc(PairingPtr state, bool force) {
  const auto candidates =
      candidate_hosts(state->rescan.adapters ? state->rescan.adapters() : std::vector<platform::AdapterAddress>{});
  std::optional<std::string> first_before;
  {
    auto slot = co_await state->main_pc.read();
    first_before = first_address(*slot);
  }

  // One run at a time; always taken before the pairing slot.
  auto last_rescan = co_await state->last_rescan.lock();
  {
    auto slot = co_await state->main_pc.read();
    // Another run moved the main PC (or the pairing changed) while we waited.
    if (first_address(*slot) != first_before) co_return true;
  }
  if (!force && *last_rescan) {
    const auto now = state->rescan.clock();
    const auto elapsed = now > **last_rescan ? now - **last_rescan : std::chrono::steady_clock::duration::zero();
    if (std::chrono::duration_cast<std::chrono::seconds>(elapsed) < RESCAN_COOLDOWN) co_return false;
  }
  std::uint16_t port = 0;
  std::string fingerprint;
  {
    auto slot = co_await state->main_pc.read();
    if (!*slot) co_return false;
    port = (*slot)->pairing.port;
    fingerprint = (*slot)->pairing.fingerprint;
  }

  const auto found = co_await scan_for_main_pc(candidates, port, fingerprint);
  *last_rescan = state->rescan.clock();
  if (!found) co_return false;

  // From here to the end nothing waits, so the install is never left half-done.
  auto slot = co_await state->main_pc.write();
  const std::shared_ptr<PairedMainPc> taken = std::move(*slot);
  slot->reset();
  if (!taken) co_return false;

  Pairing changed = clone_pairing(taken->pairing);
  std::erase(changed.hosts, *found);
  changed.hosts.insert(changed.hosts.begin(), *found);
  if (auto error = save_pairing(state->data_dir, changed))
    std::fprintf(stderr, "Vendaro: the new main PC address could not be saved: %s\n", error->c_str());
  auto client = build_main_pc_client(changed.fingerprint, {}, state->client_hosts);
  if (auto* built = std::get_if<std::shared_ptr<MainPcClient>>(&client)) {
    auto installed = std::make_shared<PairedMainPc>();
    installed->pairing = std::move(changed);
    installed->client = std::move(*built);
    *slot = std::move(installed);
  }
  co_return first_address(*slot) != first_before;
}

}  // namespace vendaro::pairing
