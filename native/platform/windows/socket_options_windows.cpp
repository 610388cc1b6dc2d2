#include "platform/socket_options.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

// Windows 10 1703 and later; older mingw-w64 headers lack the name.
#ifndef TCP_MAXRTMS
#define TCP_MAXRTMS 16
#endif

namespace vendaro::platform {

// TCP_MAXRTMS: the longest time, in milliseconds, that a segment is
// retransmitted before the connection is dropped.
bool limit_unacknowledged_data(std::intptr_t socket, std::chrono::milliseconds limit) {
  const DWORD ms = static_cast<DWORD>(limit.count());
  return ::setsockopt(static_cast<SOCKET>(socket), IPPROTO_TCP, TCP_MAXRTMS, reinterpret_cast<const char*>(&ms),
                      sizeof ms) == 0;
}

// Sockets are handles, limited only by memory.
std::optional<std::size_t> open_descriptor_limit() { return std::nullopt; }

}  // namespace vendaro::platform
