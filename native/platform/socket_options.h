#pragma once
// Socket options the platform names differently.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vendaro::platform {

// Bytes sent on a TCP connection that stay unacknowledged this long fail the
// connection (a peer whose address vanished is otherwise a black hole until
// the retransmissions give up, many minutes later). A slow answer from a live
// peer is not affected. Best effort: false when the system refused.
bool limit_unacknowledged_data(std::intptr_t socket, std::chrono::milliseconds limit);

// How many descriptors (sockets and files) this process may have open, when
// the system sets a limit that servers must keep below.
std::optional<std::size_t> open_descriptor_limit();

}  // namespace vendaro::platform
