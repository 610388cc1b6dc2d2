#pragma once
// A pairing the main PC no longer knows: its device token was refused.
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "pairing/pairing_state.h"
#include "relay/pairing_link.h"

namespace vendaro::pairing {

// Ends the pairing whose token the main PC refused, unless it has been
// replaced meanwhile: a fresh pairing must survive an old answer. The file
// is read and removed on the blocking pool while the slot is held.
boost::asio::awaitable<void> clear_if_current(PairingPtr state, std::shared_ptr<relay::PairedLink> refused);

}  // namespace vendaro::pairing
