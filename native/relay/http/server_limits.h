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
  // A body must have arrived whole within body_floor plus its length at
  // body_rate bytes a second (a chunked one: what came so far), counted from
  // when it may start.
  std::chrono::milliseconds body_floor{10'000};
  std::size_t body_rate = 256 * 1024;
  // How long a request waits for room for its body before it is refused.
  std::chrono::milliseconds body_room_wait{30'000};
  // Connections open at once. At the cap a connection idle between requests
  // is closed for a new one, else one that has sent nothing of its request
  // for a while (the longest first), else no more are taken until one ends.
  // 0: from the process's descriptor limit (at most 256). Event sockets, once
  // switched over, do not count.
  std::size_t connections = 0;
  // At the cap, a connection whose request has not moved for stall_grace
  // may be closed for room (a shorter pause may be a request on its way); a
  // new one that has sent nothing yet gets first_byte_grace, since its first
  // request may come later than its connect on a busy PC.
  std::chrono::milliseconds stall_grace{250};
  std::chrono::milliseconds first_byte_grace{500};
  // Event sockets open at once, past which an upgrade is refused. 0: from
  // the descriptor limit as well (at most 256), or a quarter of the
  // connection cap when that is given.
  std::size_t event_sockets = 0;
  // Request bodies of 64 KiB and more held in memory at once, in bytes; a
  // request whose body does not fit waits for room before it is read. An
  // eighth is kept for bodies under 1 MiB.
  std::size_t body_memory = 64 * 1024 * 1024;
};

}  // namespace vendaro::relay::http
