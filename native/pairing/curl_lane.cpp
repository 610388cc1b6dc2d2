#include "pairing/curl_lane.h"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <array>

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
  if (!make_multi()) return false;
  wait_for_sockets();
  return true;
}

bool CurlLane::make_multi() {
  multi_ = make_private_multi();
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
    io_->sockets.readiness().cancel();
  }
  for (auto& [id, transfer] : running_) {
    curl_multi_remove_handle(multi_, transfer->easy);
    curl_easy_cleanup(transfer->easy);
    transfer->easy = nullptr;
  }
  running_.clear();
  for (CURL* easy : idle_easies_) curl_easy_cleanup(easy);
  idle_easies_.clear();
  if (multi_ != nullptr) curl_multi_cleanup(multi_);  // closes the pooled connections
  multi_ = nullptr;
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
  return self.io_->sockets.want(fd, what) ? 0 : -1;
}

void CurlLane::wait_for_sockets() {
  if (waiting_ || !io_) return;
  waiting_ = true;
  io_->sockets.readiness().async_wait(asio::posix::descriptor_base::wait_read,
                                      [self = shared_from_this()](boost::system::error_code ec) {
                                        self->waiting_ = false;
                                        if (!ec) self->on_sockets_ready();
                                      });
}

// Hands libcurl each socket that became ready, then arms it again while
// libcurl still wants it. A full batch is followed by the next one after
// whatever else waits on this context.
void CurlLane::on_sockets_ready() {
  if (multi_ == nullptr || !io_) return;
  std::array<SocketWatches::Ready, 32> ready;
  bool full = false;
  const std::size_t count = io_->sockets.read_ready(ready, full);
  for (std::size_t i = 0; i < count && multi_ != nullptr; ++i) {
    if (!io_->sockets.still_wanted(ready[i])) continue;  // removed by what ran before
    int still_running = 0;
    {
      InsideLibcurl inside;  // a name lookup starts here: the resolver's pair
      curl_multi_socket_action(multi_, ready[i].fd, ready[i].select, &still_running);
    }
    finish_done();
    io_->sockets.rearm(ready[i].fd);
  }
  if (full)
    asio::post(executor_, [self = shared_from_this()] { self->on_sockets_ready(); });
  else
    wait_for_sockets();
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
  {
    InsideLibcurl inside;  // a name lookup starts here: the resolver's pair
    curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &still_running);
  }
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
    if (transfer->send_again(code) && curl_multi_add_handle(multi_, transfer->easy) == CURLM_OK) {
      running_.emplace(transfer->id, std::move(transfer));
      continue;
    }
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
