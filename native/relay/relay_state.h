#pragma once
#include <memory>

#include "relay/blocking_pool.h"
#include "relay/pairing_link.h"

namespace vendaro::relay {

// The relay's shared state: built once before the port is bound and shared by
// every handler.
struct RelayState {
  explicit RelayState(PairingLink pairing, std::shared_ptr<BlockingPool> blocking = std::make_shared<BlockingPool>())
      : pairing(std::move(pairing)), blocking(std::move(blocking)) {}

  // The paired main PC as the station hands it to the relay.
  const PairingLink pairing;
  const std::shared_ptr<BlockingPool> blocking;
};

}  // namespace vendaro::relay
