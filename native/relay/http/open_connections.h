#pragma once
// The relay's open connections: the time limits of each phase of a
// connection's life, and the cap on how many are open at once. Past the cap
// a connection idle between requests is closed to make room, else one that
// has sent nothing of its request for a while; connections whose request is
// being served are never closed for room.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "relay/http/server_limits.h"

namespace vendaro::relay::http {

class ConnectionWatch;

struct ConnectionCaps {
  std::size_t connections;
  std::size_t event_sockets;
};

// The caps for the limits (their own, or ones from the process's descriptor
// limit that leave room for the main-PC connections and files beside them).
ConnectionCaps connection_caps(const ServerLimits& limits);

// Shared by the accepting loop and every worker thread.
class OpenConnections {
 public:
  explicit OpenConnections(std::size_t cap) : cap_(cap) {}
  OpenConnections(const OpenConnections&) = delete;
  OpenConnections& operator=(const OpenConnections&) = delete;

  // The accepting loop took a connection, which add() registers soon.
  void arriving();

  // Called by the accepting loop after each accept. Over the cap, tells
  // connections to close (their slots free soon): those idle between
  // requests the longest first, then those stalled the longest. False when
  // still over the cap because no connection may be closed: take no more
  // until asked again a little later.
  bool make_room();

  // Registers a connection served on the calling thread's executor; its
  // watch leaves again with end().
  std::shared_ptr<ConnectionWatch> add(boost::beast::tcp_stream& stream, const ServerLimits& limits);

  std::size_t open() const;

 private:
  friend class ConnectionWatch;
  ConnectionWatch* pick_for_room() const;  // under the mutex
  void remove(ConnectionWatch& watch);
  void eviction_refused(ConnectionWatch& watch);

  const std::size_t cap_;
  mutable std::mutex mutex_;
  std::vector<ConnectionWatch*> open_;
  std::size_t arriving_ = 0;  // accepted, not registered yet
  std::size_t closing_ = 0;   // told to close, not gone yet
};

// One connection's limits. Its methods run on the connection's own thread,
// except that the accepting loop reads its phase (and since when).
// A limit that runs out, or an eviction, cancels what the connection waits
// for on its socket; cut() then says why.
class ConnectionWatch : public std::enable_shared_from_this<ConnectionWatch> {
 public:
  enum class Cut { none, timed_out, evicted };
  // idle: between requests; waiting: for the first byte of a request on a
  // new connection (or one already buffered); reading: a head, a body, or
  // room for the body; busy: served or answered.
  enum class Phase { idle, waiting, reading, busy };

  ConnectionWatch(OpenConnections& registry, boost::beast::tcp_stream& stream, const ServerLimits& limits);
  ~ConnectionWatch();
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

  // Waiting for the next request's first byte, with the idle limit. Idle
  // when `between_requests` (one was answered and nothing of the next has
  // come): closed at once for room. Otherwise (a new connection, a next
  // request already buffered) waiting.
  void awaiting_request(bool between_requests);
  // The first byte of a request came: the whole head within the head limit.
  void head_started();
  // Waiting for room for a body: reading, with no limit of the socket's.
  // Closed for room meanwhile, it answers 503 (the relay is busy).
  void waiting_for_room();
  // The connection waits on its socket for more of its client's bytes.
  void awaiting_bytes();
  // Bytes are at hand that the connection has not looked at yet (in its
  // buffer, or just read): until it waits on its socket again it is not
  // stalled, and it is never closed for room. An eviction decided while the
  // bytes were already read, too late to stop the read, is withdrawn.
  void bytes_at_hand();
  // Part of a body came (or may start coming): the whole body by `whole_by`,
  // and no longer than the idle limit without a byte.
  void body_moved(std::chrono::steady_clock::time_point whole_by);
  // Writing an answer: the idle limit from each move.
  void moving();
  // A route works on the request: no limit, not evicted.
  void working();
  // The connection is done (or handed over): nothing is cancelled any more.
  void end();

  Cut cut() const { return cut_; }

 private:
  friend class OpenConnections;
  using Clock = std::chrono::steady_clock;
  void set_deadline(Clock::time_point deadline);
  void arm(Clock::time_point now);
  void on_timer();
  void evict();
  void enter(Phase phase, Clock::time_point now);
  bool may_give_way(Clock::time_point now) const;

  OpenConnections& registry_;
  boost::beast::tcp_stream* stream_;
  const ServerLimits limits_;
  // How often the timer looks at the deadline at most: it is armed at the
  // deadline or this long from now, whichever comes first, so setting a
  // deadline (once per phase) never touches the timer.
  const std::chrono::milliseconds check_every_;
  boost::asio::steady_timer timer_;
  Clock::time_point deadline_ = Clock::time_point::max();
  bool armed_ = false;
  Cut cut_ = Cut::none;
  // Read by the accepting loop: the phase, and since when it is idle or
  // since its request last moved.
  std::atomic<Phase> phase_{Phase::waiting};
  std::atomic<Clock::rep> since_;
  // Also read by the accepting loop: see bytes_at_hand(). The kernel's count
  // of unread bytes misses those a read has taken whose completion still
  // waits for the worker.
  std::atomic<bool> unread_{false};
  bool evicting_ = false;  // under the registry's mutex
  bool ended_ = false;
};

}  // namespace vendaro::relay::http
