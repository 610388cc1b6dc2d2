/*
 * Sets a TCP timeout on a socket and reads the process's descriptor limit, reporting failure only
 * through the return value.
 */
#include "platform/socket_options.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>

namespace vendaro::platform {

bool limit_unacknowledged_data(std::intptr_t socket, std::chrono::milliseconds limit) {
  const unsigned int ms = static_cast<unsigned int>(limit.count());
  return ::setsockopt(static_cast<int>(socket), IPPROTO_TCP, TCP_USER_TIMEOUT, &ms, sizeof ms) == 0;
}

std::optional<std::size_t> open_descriptor_limit() {
  rlimit limit{};
  // An unlimited setting and a failed query both give nothing, so callers cannot tell them apart.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace vendaro::platform
