/*
 * Adapts the pairing functions to the callbacks the relay expects, so the relay reaches pairing
 * only through this link. The first three callbacks each hold their own copy of the pairing
 * pointer; connecting for events needs none.
 */
#include "station/pairing_for_relay.h"

#include "pairing/connect_pinned.h"
#include "pairing/current_pairing.h"
#include "pairing/rediscovery.h"

namespace vendaro::station {

relay::PairingLink pairing_for_relay(pairing::PairingPtr pairing) {
  relay::PairingLink link;
  link.hold_current = [pairing] { return pairing::hold_current_pairing(pairing); };
  // Forwarding rescans only within the cool-down; the find route forces it.
  link.rediscover = [pairing] { return pairing::rediscover_main_pc(pairing, false); };
  // The refused link is passed along so that pairing can compare it with the current one.
  link.clear_if_current = [pairing](std::shared_ptr<relay::PairedLink> refused) {
    return pairing::clear_if_current(pairing, std::move(refused));
  };
  link.connect_events = pairing::connect_for_events;
  return link;
}

}  // namespace vendaro::station
