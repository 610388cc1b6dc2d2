#include "relay/blocking_pool.h"

#include <system_error>

#include "platform/thread.h"

namespace vendaro::relay {

BlockingPool::BlockingPool(std::size_t max_threads, std::chrono::milliseconds idle_timeout)
    : max_threads_(max_threads), idle_timeout_(idle_timeout) {}

BlockingPool::~BlockingPool() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  // Jobs own what they use; running ones finish on their detached threads.
}

void BlockingPool::submit(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  jobs_.push_back(std::move(job));
  if (idle_ > 0) {
    wake_.notify_one();
    return;
  }
  if (threads_ < max_threads_) {
    ++threads_;
    // The thread keeps the pool alive while it runs.
    if (auto ec = platform::spawn_detached([self = shared_from_this()] { self->worker(); },
                                           {.stack_size = 8 << 20, .name = "vendaro-blocking"}))
      throw std::system_error(ec);
  }
}

std::size_t BlockingPool::thread_count() const {
  std::unique_lock lock(mutex_);
  return threads_;
}

void BlockingPool::worker() {
  std::unique_lock lock(mutex_);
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
