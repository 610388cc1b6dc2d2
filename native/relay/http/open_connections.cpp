/*
 * Limits how many connections are open and how long one may stay still. The accepting loop calls
 * arriving() and make_room(); the connection's own thread registers with add(), reports its phases
 * to the ConnectionWatch, which moves a deadline, and leaves with end(). A timer compares the
 * clock with that deadline, and an eviction is posted to the connection's thread, which may refuse
 * it. Both set cut_ and cancel the socket's pending operations. The registry's mutex guards its
 * list, its counts and evicting_; phase_, since_ and unread_ cross threads as atomics.
 */
#include "relay/http/open_connections.h"

#include <algorithm>
#include <tuple>

#include <boost/asio/post.hpp>

#include "platform/socket_options.h"

namespace vendaro::relay::http {

namespace {

constexpr std::size_t MAX_CONNECTIONS = 256;
constexpr std::size_t MAX_EVENT_SOCKETS = 256;
// Descriptors kept for what else the relay opens: files, the print helper's
// pipes, main-PC connections of rescans.
constexpr std::size_t OTHER_DESCRIPTORS = 64;
constexpr std::size_t MIN_CONNECTIONS = 16;
constexpr std::size_t MIN_EVENT_SOCKETS = 4;

}  // namespace

ConnectionCaps connection_caps(const ServerLimits& limits) {
  ConnectionCaps caps{MAX_CONNECTIONS, MAX_EVENT_SOCKETS};
  const auto descriptors = platform::open_descriptor_limit();
  if (descriptors) {
    // Each connection and each event socket may hold a main-PC connection.
    const std::size_t room = *descriptors > OTHER_DESCRIPTORS ? (*descriptors - OTHER_DESCRIPTORS) / 2 : 0;
    // With 256 descriptors room is (256 - 64) / 2 = 96, which gives 24 event sockets and 72
    // connections. With 64 or fewer room is 0 and the minimums of 4 and 16 apply.
    caps.event_sockets = std::clamp(room / 4, MIN_EVENT_SOCKETS, MAX_EVENT_SOCKETS);
    const std::size_t left = room > caps.event_sockets ? room - caps.event_sockets : 0;
    caps.connections = std::clamp(left, MIN_CONNECTIONS, MAX_CONNECTIONS);
  }
  if (limits.connections > 0) caps.connections = limits.connections;
  // Zero stands for not set; a limit of 40 connections alone brings max(4, 10) = 10 event sockets.
  if (limits.event_sockets > 0) caps.event_sockets = limits.event_sockets;
  else if (limits.connections > 0) caps.event_sockets = std::max(MIN_EVENT_SOCKETS, limits.connections / 4);
  return caps;
}

void OpenConnections::arriving() {
  std::lock_guard lock(mutex_);
  ++arriving_;
}

// A connection may change phase while it is looked at here, so the choice is provisional and
// evict() checks it again on the connection's own thread.
ConnectionWatch* OpenConnections::pick_for_room() const {
  const auto now = ConnectionWatch::Clock::now();
  ConnectionWatch* idle = nullptr;
  ConnectionWatch* stalled = nullptr;
  ConnectionWatch::Clock::rep idle_since = 0, stalled_since = 0;
  for (ConnectionWatch* watch : open_) {
    if (watch->evicting_ || !watch->may_give_way(now)) continue;
    const auto since = watch->since_.load(std::memory_order_relaxed);
    if (watch->phase_.load(std::memory_order_relaxed) == ConnectionWatch::Phase::idle) {
      if (idle == nullptr || since < idle_since) std::tie(idle, idle_since) = std::tie(watch, since);
    } else if (stalled == nullptr || since < stalled_since) {
      std::tie(stalled, stalled_since) = std::tie(watch, since);
    }
  }
  return idle ? idle : stalled;
}

bool OpenConnections::make_room() {
  std::lock_guard lock(mutex_);
  // Connections told to close no longer count: with a cap of 256, 256 open and 1 arriving, one
  // eviction brings the sum back to 256 before that socket is gone.
  while (open_.size() + arriving_ - closing_ > cap_) {
    ConnectionWatch* victim = pick_for_room();
    if (victim == nullptr) return false;
    victim->evicting_ = true;
    ++closing_;
    // Told on its own thread, where it may since have moved on.
    if (auto told = victim->weak_from_this().lock())
      boost::asio::post(told->timer_.get_executor(), [told] { told->evict(); });
  }
  return true;
}

std::shared_ptr<ConnectionWatch> OpenConnections::add(boost::beast::tcp_stream& stream, const ServerLimits& limits) {
  auto watch = std::make_shared<ConnectionWatch>(*this, stream, limits);
  std::lock_guard lock(mutex_);
  if (arriving_ > 0) --arriving_;
  // A raw pointer: the watch's destructor goes through remove() and this mutex, so an entry seen
  // under the lock still exists.
  open_.push_back(watch.get());
  return watch;
}

std::size_t OpenConnections::open() const {
  std::lock_guard lock(mutex_);
  return open_.size();
}

void OpenConnections::remove(ConnectionWatch& watch) {
  std::lock_guard lock(mutex_);
  if (auto it = std::find(open_.begin(), open_.end(), &watch); it != open_.end()) {
    *it = open_.back();
    open_.pop_back();
  }
  if (watch.evicting_) {
    watch.evicting_ = false;
    --closing_;
  }
}

void OpenConnections::eviction_refused(ConnectionWatch& watch) {
  std::lock_guard lock(mutex_);
  // closing_ must fall once for each time it rose, so a call without a pending eviction changes
  // nothing.
  if (!watch.evicting_) return;
  watch.evicting_ = false;
  --closing_;
}

ConnectionWatch::ConnectionWatch(OpenConnections& registry, boost::beast::tcp_stream& stream,
                                 const ServerLimits& limits)
    : registry_(registry),
      stream_(&stream),
      limits_(limits),
      check_every_(std::min({limits.head, limits.idle, limits.body_floor})),
      timer_(stream.get_executor()),
      since_(Clock::now().time_since_epoch().count()) {}

ConnectionWatch::~ConnectionWatch() { end(); }

void ConnectionWatch::enter(Phase phase, Clock::time_point now) {
  since_.store(now.time_since_epoch().count(), std::memory_order_relaxed);
  phase_.store(phase, std::memory_order_relaxed);
}

void ConnectionWatch::awaiting_request(bool between_requests) {
  const auto now = Clock::now();
  enter(between_requests ? Phase::idle : Phase::waiting, now);
  set_deadline(now + limits_.idle);
}

void ConnectionWatch::head_started() {
  const auto now = Clock::now();
  enter(Phase::reading, now);
  set_deadline(now + limits_.head);
}

void ConnectionWatch::waiting_for_room() {
  // Waiting on the relay, not on its bytes: one of many such may give way.
  unread_.store(false, std::memory_order_relaxed);
  enter(Phase::reading, Clock::now());
  // No deadline: a timer already armed still fires once, and on_timer() then returns without
  // arming it again.
  deadline_ = Clock::time_point::max();
}

void ConnectionWatch::awaiting_bytes() { unread_.store(false, std::memory_order_relaxed); }

void ConnectionWatch::bytes_at_hand() {
  unread_.store(true, std::memory_order_relaxed);
  // An eviction can be taken back, because the bytes show the connection was not stalled; a
  // timeout stays.
  if (cut_ != Cut::evicted) return;
  cut_ = Cut::none;
  registry_.eviction_refused(*this);
}

void ConnectionWatch::body_moved(Clock::time_point whole_by) {
  const auto now = Clock::now();
  enter(Phase::reading, now);
  set_deadline(std::min(whole_by, now + limits_.idle));
}

void ConnectionWatch::moving() {
  phase_.store(Phase::busy, std::memory_order_relaxed);
  set_deadline(Clock::now() + limits_.idle);
}

void ConnectionWatch::working() {
  phase_.store(Phase::busy, std::memory_order_relaxed);
  deadline_ = Clock::time_point::max();
}

bool ConnectionWatch::may_give_way(Clock::time_point now) const {
  if (unread_.load(std::memory_order_relaxed)) return false;
  const auto stalled = now - Clock::time_point(Clock::duration(since_.load(std::memory_order_relaxed)));
  switch (phase_.load(std::memory_order_relaxed)) {
    case Phase::idle:
      return true;
    case Phase::waiting:
      return stalled >= limits_.first_byte_grace;
    case Phase::reading:
      return stalled >= limits_.stall_grace;
    case Phase::busy:
      break;
  }
  return false;
}

// Later calls do nothing. An eviction already posted may still arrive, and ended_ makes it return
// before it touches stream_.
void ConnectionWatch::end() {
  if (ended_) return;
  ended_ = true;
  stream_ = nullptr;
  timer_.cancel();
  registry_.remove(*this);
}

void ConnectionWatch::set_deadline(Clock::time_point deadline) {
  deadline_ = deadline;
  // An armed timer fires at the latest check_every_ after it was armed, which
  // is never later than a deadline set since (every limit is at least that).
  if (!armed_ && !ended_) arm(Clock::now());
}

void ConnectionWatch::arm(Clock::time_point now) {
  armed_ = true;
  // With a deadline 30 s away and checks every 5 s, the timer fires each 5 s and is armed again
  // until the deadline is reached, so moving the deadline meanwhile costs one assignment.
  timer_.expires_at(std::min(deadline_, now + check_every_));
  // The pending wait owns a share of the watch, which therefore outlives it; end() cancels the
  // wait and so releases that share early.
  timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
    // Cleared before on_timer(), which may arm the timer again and set it true.
    self->armed_ = false;
    if (!ec) self->on_timer();
  });
}

void ConnectionWatch::on_timer() {
  if (ended_ || deadline_ == Clock::time_point::max()) return;  // the next deadline arms it again
  const auto now = Clock::now();
  if (now < deadline_) {
    arm(now);
    return;
  }
  // Set before the cancel, so that the connection, woken with operation_aborted, finds the reason
  // in cut().
  cut_ = Cut::timed_out;
  boost::system::error_code ignored;
  stream_->socket().cancel(ignored);
}

void ConnectionWatch::evict() {
  if (ended_) return;
  // One whose (next) request has just come is neither idle nor stalled
  // (bytes in its own buffer count in may_give_way).
  boost::system::error_code unknown;
  const bool unread = stream_->socket().available(unknown) > 0;
  // A socket that cannot tell how much is unread counts as active, and its eviction is refused.
  if (unread || unknown || !may_give_way(Clock::now())) {
    registry_.eviction_refused(*this);
    return;
  }
  cut_ = Cut::evicted;
  boost::system::error_code ignored;
  stream_->socket().cancel(ignored);
}

}  // namespace vendaro::relay::http
