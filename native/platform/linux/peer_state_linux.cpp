/*
 * Polls a socket without waiting to learn whether the peer hung up or the connection failed.
 */
#include "platform/peer_state.h"

#include <poll.h>

namespace vendaro::platform {

bool peer_has_closed(std::intptr_t socket) {
  pollfd probe{static_cast<int>(socket), POLLRDHUP, 0};
  if (::poll(&probe, 1, 0) != 1) return false;
  return (probe.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace vendaro::platform
