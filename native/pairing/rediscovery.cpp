#include <cstdio>

#include "pairing/current_pairing.h"
#include "pairing/pairing_state.h"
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
  std::shared_ptr<PairedMainPc> scanned;
  {
    auto slot = co_await state->main_pc.read();
    scanned = *slot;
  }
  if (!scanned) co_return false;

  const auto found = co_await scan_for_main_pc(candidates, scanned->pairing.port, scanned->pairing.fingerprint);
  *last_rescan = state->rescan.clock();
  if (!found) co_return false;

  // Only the pairing that was scanned for takes the address: one forgotten
  // or replaced meanwhile stays as it is now.
  const auto moved = co_await move_host_first(state, std::move(scanned), *found);
  if (!moved.applied && !moved.current) co_return false;
  co_return first_address(moved.current) != first_before;
}

}  // namespace vendaro::pairing
