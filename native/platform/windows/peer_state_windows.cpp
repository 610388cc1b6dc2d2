#include "platform/peer_state.h"

namespace vendaro::platform {

// Winsock tells of a closed side only by reading up to it; the callers'
// own time limits end their waits instead.
bool peer_has_closed(std::intptr_t) { return false; }

}  // namespace vendaro::platform
