#pragma once
// The relay's link to the station's pairing, wired from pairing's side.
#include "pairing/pairing_state.h"
#include "relay/pairing_link.h"

namespace vendaro::station {

relay::PairingLink pairing_for_relay(pairing::PairingPtr pairing);

}  // namespace vendaro::station
