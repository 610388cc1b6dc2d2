#pragma once
// What the relay's HTTP server allows a client. Only processes on this PC
// reach the relay; the limits keep idle and slow ones from holding it, and
// are far from what the interface itself needs (a 25 MiB upload to a slow
// main PC, event sockets that stay open all day).
#include <chrono>
#include <cstddef>

namespace vendaro::relay::http {

struct ServerLimits {
  // A request's head must have arrived whole this long after its first byte.
  std::chrono::milliseconds head{10'000};
  // A kept connection waits this long for its next request (a new one for
  // its first); reading a body or writing an answer may go this long without
  // a byte moving. The time a route takes to answer is not limited here.
  std::chrono::milliseconds idle{60'000};
  // Connections open at once; at the cap the one idle the longest is closed
  // for a new one. 0: from the process's descriptor limit (at most 256).
  // Event sockets, once switched over, do not count.
  std::size_t connections = 0;
  // Request bodies of 64 KiB and more held in memory at once, in bytes; a
  // request whose body does not fit waits for room before it is read.
  std::size_t body_memory = 64 * 1024 * 1024;
};

}  // namespace vendaro::relay::http
