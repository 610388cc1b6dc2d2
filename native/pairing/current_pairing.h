#pragma once
// The one owner of the station's current pairing. Every change of it
// (pairing, forgetting, ending a refused pairing, a rescan's result) saves or
// deletes pairing.json and changes the slot as one step while it holds write
// access, so the file and the slot never tell different stories. The file
// work runs on the blocking pool: no relay worker waits on the disk.
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "pairing/pairing_state.h"
#include "relay/pairing_link.h"

namespace vendaro::pairing {

// Saves `next` and installs it in place of whatever the slot holds. The
// save's error sentence on failure; nothing changes then.
boost::asio::awaitable<std::optional<std::string>> install_pairing(PairingPtr state,
                                                                   std::shared_ptr<PairedMainPc> next);

// Deletes pairing.json and empties the slot. When the file cannot be
// deleted, its error sentence, and the slot keeps the pairing.
boost::asio::awaitable<std::optional<std::string>> forget_current_pairing(PairingPtr state);

// Ends the pairing whose token the main PC refused, unless it has been
// replaced or forgotten meanwhile: a fresh pairing must survive an old answer.
boost::asio::awaitable<void> clear_if_current(PairingPtr state, std::shared_ptr<relay::PairedLink> refused);

struct MovedHost {
  bool applied = false;  // `scanned` was still current
  std::shared_ptr<PairedMainPc> current;  // the slot afterwards
};

// Puts `found` first in the hosts of `scanned`, saves that and installs it
// with a new client, if `scanned` is still current. A failed save is
// reported on standard error and the new order is used all the same, marked
// with why it is not saved; a client that cannot be built leaves the
// working pairing (and its file) as they were.
boost::asio::awaitable<MovedHost> move_host_first(PairingPtr state, std::shared_ptr<PairedMainPc> scanned,
                                                  std::string found);

}  // namespace vendaro::pairing
