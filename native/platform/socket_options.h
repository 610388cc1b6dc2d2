#pragma once
// Socket options the platform names differently.
#include <chrono>
#include <cstdint>

namespace vendaro::platform {

// Bytes sent on a TCP connection that stay unacknowledged this long fail the
// connection (a peer whose address vanished is otherwise a black hole until
// the retransmissions give up, many minutes later). A slow answer from a live
// peer is not affected. Best effort: false when the system refused.
bool limit_unacknowledged_data(std::intptr_t socket, std::chrono::milliseconds limit);

}  // namespace vendaro::platform
