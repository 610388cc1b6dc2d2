#include "pairing/pairing_state.h"

namespace vendaro::pairing {

namespace {

// The read guard with the state it points into; the guard goes first.
struct HeldSlot {
  using Guard = relay::AsyncRwLock<std::shared_ptr<PairedMainPc>>::ReadGuard;
  HeldSlot(PairingPtr state, Guard guard) : state(std::move(state)), guard(std::move(guard)) {}
  PairingPtr state;
  Guard guard;
};

}  // namespace

boost::asio::awaitable<relay::PairingHold> hold_current_pairing(PairingPtr state) {
  auto guard = co_await state->main_pc.read();
  std::shared_ptr<relay::PairedLink> paired = *guard;
  co_return relay::PairingHold{std::move(paired), std::make_shared<HeldSlot>(std::move(state), std::move(guard))};
}

}  // namespace vendaro::pairing
