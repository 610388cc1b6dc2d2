#include "pairing/curl_lane.h"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

namespace asio = boost::asio;

namespace vendaro::pairing {

namespace {

// Easy handles kept for the next requests: making one per request (with its
// buffers) cost about a tenth of the relay's time under load.
constexpr std::size_t IDLE_EASY_HANDLES = 64;
// By default the pool shrinks to four connections per transfer in flight, so
// a burst of callers would be followed by new handshakes.
constexpr long POOLED_CONNECTIONS = 64;

}  // namespace

CurlLane::CurlLane(asio::io_context& context, const asio::execution_context* host,
                   std::shared_ptr<const ClientSettings> settings)
    : executor_(context.get_executor()), host_(host), settings_(std::move(settings)) {
  io_.emplace(context);
}

CurlLane::~CurlLane() {
  shut_down();
  if (share_ != nullptr) curl_share_cleanup(share_);
}

bool CurlLane::start() {
  share_ = curl_share_init();
  if (share_ == nullptr) return false;
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  return make_multi();
}

bool CurlLane::make_multi() {
  multi_ = curl_multi_init();
  if (multi_ == nullptr) return false;
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlLane::on_socket_wanted);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlLane::on_timer_wanted);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, POOLED_CONNECTIONS);
  return true;
}

// Every transfer holds its client, so none is running when the lane goes;
// the handlers still queued hold the last references.
void CurlLane::shut_down() {
  deadline_.reset();
  if (io_) {
    io_->timer.cancel();
    io_->idle_timer.cancel();
  }
  for (auto& [id, transfer] : running_) {
    curl_multi_remove_handle(multi_, transfer->easy);
    curl_easy_cleanup(transfer->easy);
    transfer->easy = nullptr;
  }
  running_.clear();
  for (CURL* easy : idle_easies_) curl_easy_cleanup(easy);
  idle_easies_.clear();
  if (multi_ != nullptr) curl_multi_cleanup(multi_);  // closes the pool through the watches
  multi_ = nullptr;
  if (io_) io_->sockets.end_all();
}

void CurlLane::leave_context() {
  left_ = true;
  shut_down();
  io_.reset();
}

void CurlLane::submit(std::shared_ptr<Transfer> transfer) {
  if (left_) {
    complete(transfer, SendFailure{SendFailure::Kind::other, "the request could not be started"});
    return;
  }
  asio::dispatch(executor_, [self = shared_from_this(), transfer = std::move(transfer)]() mutable {
    self->start_transfer(std::move(transfer));
  });
}

void CurlLane::cancel(std::uint64_t id) {
  if (!left_) asio::post(executor_, [self = shared_from_this(), id] { self->cancel_now(id); });
}

void CurlLane::close() {
  if (!left_) asio::post(executor_, [self = shared_from_this()] { self->shut_down(); });
}

CURL* CurlLane::borrow_easy() {
  if (!idle_easies_.empty()) {
    CURL* easy = idle_easies_.back();
    idle_easies_.pop_back();
    return easy;
  }
  CURL* easy = curl_easy_init();
  if (easy != nullptr) set_lane_options(easy, *settings_, io_->sockets, share_);
  return easy;
}

void CurlLane::give_back(Transfer& transfer) {
  if (transfer.easy == nullptr) return;
  if (idle_easies_.size() < IDLE_EASY_HANDLES) {
    clear_request_options(transfer.easy);
    idle_easies_.push_back(transfer.easy);
  } else {
    curl_easy_cleanup(transfer.easy);
  }
  transfer.easy = nullptr;
}

void CurlLane::start_transfer(std::shared_ptr<Transfer> transfer) {
  std::optional<SendFailure> failure;
  CURL* easy = multi_ != nullptr && io_ ? borrow_easy() : nullptr;
  if (easy == nullptr) {
    failure = SendFailure{SendFailure::Kind::other, "the request could not be prepared"};
  } else if (failure = transfer->attach(easy); !failure && curl_multi_add_handle(multi_, easy) != CURLM_OK) {
    failure = SendFailure{SendFailure::Kind::other, "the request could not be started"};
  }
  if (failure) {
    give_back(*transfer);
    complete(transfer, std::move(*failure));
    return;
  }
  pooled_ = true;
  running_.emplace(transfer->id, std::move(transfer));
  // A new transfer asks to be driven at once: send it now rather than after
  // whatever else is queued on this context.
  if (timeout_posted_) {
    timeout_posted_ = false;
    act_on_timeout();
  }
}

void CurlLane::cancel_now(std::uint64_t id) {
  const auto it = running_.find(id);
  if (it == running_.end()) return;
  auto transfer = it->second;
  running_.erase(it);
  curl_multi_remove_handle(multi_, transfer->easy);
  give_back(*transfer);
  complete(transfer, SendFailure{SendFailure::Kind::other, "the request was cancelled", transfer->sent});
  went_quiet();
}

void CurlLane::complete(const std::shared_ptr<Transfer>& transfer, MainPcResult result, bool inline_ok) {
  in_flight.fetch_sub(1, std::memory_order_relaxed);
  // any_completion_executor cannot be posted to in this Boost; the caller's
  // executor is where the handler belongs.
  auto executor = transfer->work;
  auto run = [handler = std::move(transfer->handler), result = std::make_shared<MainPcResult>(std::move(result)),
              owner = std::move(transfer->owner), work = std::move(transfer->work)]() mutable {
    asio::get_associated_cancellation_slot(*handler).clear();
    std::move (*handler)(std::move(*result));
  };
  if (inline_ok)
    asio::dispatch(executor, std::move(run));
  else
    asio::post(executor, std::move(run));
}

int CurlLane::on_socket_wanted(CURL*, curl_socket_t fd, int what, void* user, void*) {
  auto& self = *static_cast<CurlLane*>(user);
  auto watch = self.io_->sockets.want(fd, what);
  if (what == CURL_POLL_REMOVE) return 0;
  if (!watch) return -1;
  self.arm(watch);
  return 0;
}

// Asio's reactor reports edges, but every wait it arms re-registers the
// descriptor, and the kernel then reports data that arrived while no wait
// was armed (libcurl does not always read a socket dry): no poll of our own.
void CurlLane::arm(const std::shared_ptr<SocketWatch>& watch) {
  if (watch->ended) return;
  arm_direction(watch, CURL_CSELECT_IN);
  arm_direction(watch, CURL_CSELECT_OUT);
}

void CurlLane::arm_direction(const std::shared_ptr<SocketWatch>& watch, int direction) {
  const bool in = direction == CURL_CSELECT_IN;
  bool& waiting = in ? watch->reading : watch->writing;
  if (!(watch->wanted & (in ? CURL_POLL_IN : CURL_POLL_OUT)) || waiting) return;
  waiting = true;
  watch->copy.async_wait(in ? asio::posix::descriptor_base::wait_read : asio::posix::descriptor_base::wait_write,
                         [self = shared_from_this(), watch, direction](boost::system::error_code ec) {
                           self->on_ready(watch, direction, ec);
                         });
}

void CurlLane::on_ready(const std::shared_ptr<SocketWatch>& watch, int direction, boost::system::error_code ec) {
  const bool in = direction == CURL_CSELECT_IN;
  (in ? watch->reading : watch->writing) = false;
  if (watch->ended || ec == asio::error::operation_aborted) return;
  if (!(watch->wanted & (in ? CURL_POLL_IN : CURL_POLL_OUT))) return;
  int still_running = 0;
  curl_multi_socket_action(multi_, watch->fd, ec ? CURL_CSELECT_ERR : direction, &still_running);
  finish_done();
  arm(watch);
}

// libcurl moves its deadline several times per request; the reactor's timer
// is reset only when the deadline comes sooner than the one it waits for
// (each reset is a system call).
int CurlLane::on_timer_wanted(CURLM*, long timeout_ms, void* user) {
  auto& self = *static_cast<CurlLane*>(user);
  self.deadline_.reset();
  if (timeout_ms < 0) return 0;
  if (timeout_ms == 0) {
    if (!self.timeout_posted_) {
      self.timeout_posted_ = true;
      asio::post(self.executor_, [lane = self.shared_from_this()] {
        if (!lane->timeout_posted_) return;  // acted on already
        lane->timeout_posted_ = false;
        lane->act_on_timeout();
      });
    }
    return 0;
  }
  const auto when = Clock::now() + std::chrono::milliseconds(timeout_ms);
  self.deadline_ = when;
  if (!self.timer_armed_ || self.io_->timer.expiry() > when) self.wait_until(when);
  return 0;
}

void CurlLane::wait_until(Clock::time_point when) {
  timer_armed_ = true;
  io_->timer.expires_at(when);
  io_->timer.async_wait([self = shared_from_this()](boost::system::error_code ec) {
    if (ec == asio::error::operation_aborted) return;  // re-armed sooner, or shut down
    self->timer_armed_ = false;
    self->on_timer_fired();
  });
}

void CurlLane::on_timer_fired() {
  if (!deadline_) return;
  if (*deadline_ > Clock::now()) {
    wait_until(*deadline_);
    return;
  }
  deadline_.reset();
  act_on_timeout();
}

void CurlLane::act_on_timeout() {
  if (multi_ == nullptr) return;
  int still_running = 0;
  curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &still_running);
  finish_done();
}

void CurlLane::finish_done() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    Transfer* raw = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
    const CURLcode code = message->data.result;
    const auto it = raw == nullptr ? running_.end() : running_.find(raw->id);
    if (it == running_.end()) continue;
    auto transfer = it->second;
    running_.erase(it);
    curl_multi_remove_handle(multi_, transfer->easy);
    MainPcResult result = transfer->outcome(code);
    give_back(*transfer);
    complete(transfer, std::move(result), true);
  }
  went_quiet();
}

void CurlLane::went_quiet() {
  if (!running_.empty()) return;
  last_active_ = Clock::now();
  watch_idle_pool();
}

// Replaces the multi handle (closing its connections) once the pool sat idle
// for the limit: libcurl drops an old connection only when it would reuse it.
void CurlLane::watch_idle_pool() {
  if (idle_armed_ || !pooled_) return;
  idle_armed_ = true;
  const auto limit = settings_->limits.idle_pooled;
  io_->idle_timer.expires_at(last_active_ + limit);
  io_->idle_timer.async_wait([self = shared_from_this(), limit](boost::system::error_code ec) {
    if (ec) return;
    self->idle_armed_ = false;
    if (!self->running_.empty() || self->multi_ == nullptr) return;
    if (Clock::now() - self->last_active_ < limit) {
      self->watch_idle_pool();
      return;
    }
    self->deadline_.reset();
    curl_multi_cleanup(self->multi_);
    self->multi_ = nullptr;
    self->pooled_ = false;
    if (!self->make_multi()) self->multi_ = nullptr;
  });
}

}  // namespace vendaro::pairing
