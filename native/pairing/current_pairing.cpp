#include "pairing/current_pairing.h"

#include <algorithm>
#include <cstdio>

#include "pairing/main_pc_client.h"
#include "pairing/pairing_store.h"

namespace vendaro::pairing {

namespace {

boost::asio::awaitable<std::optional<std::string>> save_off_worker(const PairingState& state,
                                                                   const Pairing& pairing) {
  co_return co_await state.blocking->run(
      [data_dir = state.data_dir, pairing = clone_pairing(pairing)] { return save_pairing(data_dir, pairing); });
}

boost::asio::awaitable<std::optional<std::string>> remove_off_worker(const PairingState& state) {
  co_return co_await state.blocking->run([data_dir = state.data_dir] { return remove_pairing_file(data_dir); });
}

}  // namespace

boost::asio::awaitable<std::optional<std::string>> install_pairing(PairingPtr state,
                                                                   std::shared_ptr<PairedMainPc> next) {
  auto slot = co_await state->main_pc.write();
  if (auto error = co_await save_off_worker(*state, next->pairing)) co_return error;
  *slot = std::move(next);
  co_return std::nullopt;
}

boost::asio::awaitable<std::optional<std::string>> forget_current_pairing(PairingPtr state) {
  auto slot = co_await state->main_pc.write();
  // A file that stays would pair the station again at its next start.
  if (auto error = co_await remove_off_worker(*state)) co_return error;
  slot->reset();
  co_return std::nullopt;
}

boost::asio::awaitable<void> clear_if_current(PairingPtr state, std::shared_ptr<relay::PairedLink> refused) {
  auto slot = co_await state->main_pc.write();
  if (slot->get() != refused.get()) co_return;
  // The main PC no longer knows this station: its pairing ends here even when
  // the file cannot go (the next start's first request ends it again).
  (void)co_await remove_off_worker(*state);
  slot->reset();
}

boost::asio::awaitable<MovedHost> move_host_first(PairingPtr state, std::shared_ptr<PairedMainPc> scanned,
                                                  std::string found) {
  auto slot = co_await state->main_pc.write();
  if (*slot != scanned || !scanned) co_return MovedHost{false, *slot};

  Pairing changed = clone_pairing(scanned->pairing);
  std::erase(changed.hosts, found);
  changed.hosts.insert(changed.hosts.begin(), std::move(found));
  // Without a client the working pairing stays, and so does its file.
  auto client = build_main_pc_client(changed.fingerprint, {}, state->client_hosts);
  auto* built = std::get_if<std::shared_ptr<MainPcClient>>(&client);
  if (built == nullptr) co_return MovedHost{true, *slot};
  auto installed = std::make_shared<PairedMainPc>();
  // Saved again on every move, so a save that failed before is tried again.
  if (auto error = co_await save_off_worker(*state, changed)) {
    std::fprintf(stderr, "Vendaro: the new main PC address could not be saved: %s\n", error->c_str());
    installed->save_error = std::move(*error);
  }
  installed->pairing = std::move(changed);
  installed->client = std::move(*built);
  *slot = std::move(installed);
  co_return MovedHost{true, *slot};
}

}  // namespace vendaro::pairing
