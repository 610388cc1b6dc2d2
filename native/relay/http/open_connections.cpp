#include "relay/http/open_connections.h"

#include <algorithm>

#include <boost/asio/post.hpp>

#include "platform/socket_options.h"

namespace vendaro::relay::http {

namespace {

constexpr std::size_t MAX_CONNECTIONS = 256;
// Descriptors kept for what else the relay opens: files, the print helper's
// pipes, main-PC connections of event sockets and rescans.
constexpr std::size_t OTHER_DESCRIPTORS = 64;
constexpr std::size_t MIN_CONNECTIONS = 16;

}  // namespace

std::size_t connection_cap(const ServerLimits& limits) {
  if (limits.connections > 0) return limits.connections;
  const auto descriptors = platform::open_descriptor_limit();
  if (!descriptors) return MAX_CONNECTIONS;
  // A forwarded request may hold a connection to the main PC as well.
  const std::size_t room = *descriptors > OTHER_DESCRIPTORS ? (*descriptors - OTHER_DESCRIPTORS) / 2 : 0;
  return std::clamp(room, MIN_CONNECTIONS, MAX_CONNECTIONS);
}

void OpenConnections::arriving() {
  std::lock_guard lock(mutex_);
  ++arriving_;
}

bool OpenConnections::make_room() {
  std::lock_guard lock(mutex_);
  while (open_.size() + arriving_ - closing_ > cap_) {
    ConnectionWatch* oldest = nullptr;
    ConnectionWatch::Clock::rep oldest_since = 0;
    for (ConnectionWatch* watch : open_) {
      if (watch->evicting_ || !watch->idle_.load(std::memory_order_relaxed)) continue;
      const auto since = watch->idle_since_.load(std::memory_order_relaxed);
      if (oldest == nullptr || since < oldest_since) {
        oldest = watch;
        oldest_since = since;
      }
    }
    if (oldest == nullptr) return false;
    oldest->evicting_ = true;
    ++closing_;
    // Told on its own thread, where it may since have taken a request.
    if (auto victim = oldest->weak_from_this().lock())
      boost::asio::post(victim->timer_.get_executor(), [victim] { victim->evict(); });
  }
  return true;
}

std::shared_ptr<ConnectionWatch> OpenConnections::add(boost::beast::tcp_stream& stream, const ServerLimits& limits) {
  auto watch = std::make_shared<ConnectionWatch>(*this, stream, limits);
  std::lock_guard lock(mutex_);
  if (arriving_ > 0) --arriving_;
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
  if (!watch.evicting_) return;
  watch.evicting_ = false;
  --closing_;
}

ConnectionWatch::ConnectionWatch(OpenConnections& registry, boost::beast::tcp_stream& stream,
                                 const ServerLimits& limits)
    : registry_(registry),
      stream_(&stream),
      limits_(limits),
      check_every_(std::min(limits.head, limits.idle)),
      timer_(stream.get_executor()),
      idle_since_(Clock::now().time_since_epoch().count()) {}

ConnectionWatch::~ConnectionWatch() { end(); }

void ConnectionWatch::awaiting_request() {
  const auto now = Clock::now();
  idle_since_.store(now.time_since_epoch().count(), std::memory_order_relaxed);
  idle_.store(true, std::memory_order_relaxed);
  set_deadline(now + limits_.idle);
}

void ConnectionWatch::head_started() { set_deadline(Clock::now() + limits_.head); }

void ConnectionWatch::moving() {
  idle_.store(false, std::memory_order_relaxed);
  set_deadline(Clock::now() + limits_.idle);
}

void ConnectionWatch::working() {
  idle_.store(false, std::memory_order_relaxed);
  deadline_ = Clock::time_point::max();
}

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
  timer_.expires_at(std::min(deadline_, now + check_every_));
  timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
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
  cut_ = Cut::timed_out;
  boost::system::error_code ignored;
  stream_->socket().cancel(ignored);
}

void ConnectionWatch::evict() {
  if (ended_) return;
  if (!idle_.load(std::memory_order_relaxed)) {
    registry_.eviction_refused(*this);
    return;
  }
  cut_ = Cut::evicted;
  boost::system::error_code ignored;
  stream_->socket().cancel(ignored);
}

}  // namespace vendaro::relay::http
