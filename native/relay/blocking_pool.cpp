#include "relay/blocking_pool.h"

#include <algorithm>

#include <boost/asio/steady_timer.hpp>

#include "platform/thread.h"

namespace vendaro::relay {

namespace {

const platform::ThreadOptions THREAD_OPTIONS{.stack_size = std::size_t{8} << 20, .name = "vendaro-blocking"};
// Starts refused are tried again soon, then less and less often.
constexpr std::chrono::milliseconds FIRST_RETRY{10};
constexpr std::chrono::milliseconds LAST_RETRY{1000};

}  // namespace

BlockingPool::BlockingPool(std::size_t max_threads, std::chrono::milliseconds idle_timeout)
    : max_threads_(max_threads), idle_timeout_(idle_timeout) {}

BlockingPool::~BlockingPool() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  // Jobs own what they use; running ones finish on their detached threads.
}

void BlockingPool::submit(std::function<void()> job, boost::asio::any_io_executor retry_on) {
  std::unique_lock lock(mutex_);
  jobs_.push_back(std::move(job));
  if (idle_ > 0) {
    wake_.notify_one();
    return;
  }
  // At the ceiling a busy thread takes the job when it is done.
  if (threads_ >= max_threads_ || start_thread()) return;
  lock.unlock();
  if (retry_on) retry_starts(std::move(retry_on), FIRST_RETRY);
}

bool BlockingPool::start_thread() {
  // The thread keeps the pool alive while it runs.
  if (platform::spawn_detached([self = shared_from_this()] { self->worker(); }, THREAD_OPTIONS)) return false;
  ++threads_;
  ++starting_;
  return true;
}

bool BlockingPool::start_for_waiting_jobs() {
  std::unique_lock lock(mutex_);
  while (jobs_.size() > idle_ + starting_ && threads_ < max_threads_)
    if (!start_thread()) return false;
  return true;
}

void BlockingPool::retry_starts(boost::asio::any_io_executor executor, std::chrono::milliseconds delay) {
  auto timer = std::make_shared<boost::asio::steady_timer>(executor, delay);
  timer->async_wait([self = shared_from_this(), timer, executor, delay](const boost::system::error_code& ec) {
    if (ec || self->start_for_waiting_jobs()) return;
    self->retry_starts(executor, std::min(delay * 2, LAST_RETRY));
  });
}

std::size_t BlockingPool::thread_count() const {
  std::unique_lock lock(mutex_);
  return threads_;
}

void BlockingPool::worker() {
  std::unique_lock lock(mutex_);
  --starting_;
  for (;;) {
    while (jobs_.empty()) {
      ++idle_;
      bool woke = wake_.wait_for(lock, idle_timeout_, [&] { return !jobs_.empty() || stopping_; });
      --idle_;
      if (!woke || (stopping_ && jobs_.empty())) {
        --threads_;
        return;
      }
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace vendaro::relay
