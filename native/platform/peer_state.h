#pragma once
// Whether the other end of a connection is still there.
#include <cstdint>

namespace vendaro::platform {

// True when the peer of a connected socket has closed its side or the
// connection broke, also while bytes it sent are still unread. Best effort:
// false when the system cannot tell.
bool peer_has_closed(std::intptr_t socket);

}  // namespace vendaro::platform
