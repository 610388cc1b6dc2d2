/*
 * Shares out a fixed number of bytes among coroutines and makes those that do not fit wait their
 * turn. take() goes through enqueue(), which books the room at once or queues a callback; the end
 * of a Grant leads to give_back(), which books room for waiters and calls them. One mutex guards
 * the counters and queues, and callbacks run after it is released.
 */
#include "relay/http/body_budget.h"

#include <algorithm>
#include <vector>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace vendaro::relay::http {

namespace asio = boost::asio;

boost::asio::awaitable<BodyBudget::Grant> BodyBudget::take(std::size_t bytes) {
  // A body larger than its kind may hold would wait for ever, so it is cut to that limit: with a
  // total of 64 MiB large bodies share 56, and one of 100 MiB takes 56.
  bytes = std::min(bytes, is_large(bytes) ? large_total_ : total_);
  co_await asio::async_initiate<decltype(asio::use_awaitable), void(boost::system::error_code)>(
      [this, bytes](auto handler) {
        auto slot = asio::get_associated_cancellation_slot(handler);
        auto executor = asio::get_associated_executor(handler);
        // std::function needs a copyable callable and the handler can only be moved, hence the
        // shared pointer. Slot and executor are read before that move.
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        // Resumed on its own executor, never inside give_back's call.
        const auto id = enqueue(bytes, [shared, executor](bool granted) {
          asio::post(executor, [shared, granted] {
            asio::get_associated_cancellation_slot(*shared).clear();
            std::move(*shared)(granted ? boost::system::error_code{} : asio::error::operation_aborted);
          });
        });
        if (id != 0 && slot.is_connected()) slot.assign([this, id](asio::cancellation_type) { cancel(id); });
      },
      asio::use_awaitable);
  co_return Grant(this, bytes, is_large(bytes));
}

// With a total of 16 MiB and 10 held by large bodies, another of 5 does not fit although 6 are
// free: large ones may hold 14 together.
bool BodyBudget::fits(std::size_t bytes) const {
  if (bytes > free_) return false;
  return !is_large(bytes) || large_used_ + bytes <= large_total_;
}

void BodyBudget::take_room(std::size_t bytes) {
  free_ -= bytes;
  if (is_large(bytes)) large_used_ += bytes;
}

std::uint64_t BodyBudget::enqueue(std::size_t bytes, Resume resume) {
  bool granted = false;
  {
    std::lock_guard lock(mutex_);
    if (!closed_) {
      auto& queue = is_large(bytes) ? large_queue_ : small_queue_;
      // A newcomer queues behind earlier waiters of its kind even when it would fit, which keeps
      // the order of arrival.
      if (!queue.empty() || !fits(bytes)) {
        const auto id = next_id_++;
        queue.push_back(Waiter{id, bytes, std::move(resume)});
        return id;
      }
      take_room(bytes);
      granted = true;
    }
  }
  resume(granted);
  return 0;
}

// A granted waiter has already left its queue, so a cancel that comes later finds no such id and
// does nothing.
void BodyBudget::cancel(std::uint64_t id) {
  Resume resume;
  {
    std::lock_guard lock(mutex_);
    for (auto* queue : {&small_queue_, &large_queue_}) {
      auto it = std::find_if(queue->begin(), queue->end(), [id](const Waiter& w) { return w.id == id; });
      if (it == queue->end()) continue;
      resume = std::move(it->resume);
      queue->erase(it);
      break;
    }
  }
  if (resume) resume(false);
}

void BodyBudget::give_back(std::size_t bytes, bool large) {
  std::vector<Resume> granted;
  {
    std::lock_guard lock(mutex_);
    free_ += bytes;
    if (large) large_used_ -= bytes;
    // Each queue in order: a large body first in line is not passed by
    // smaller large ones; small ones go first.
    for (auto* queue : {&small_queue_, &large_queue_}) {
      while (!queue->empty() && fits(queue->front().bytes)) {
        take_room(queue->front().bytes);
        granted.push_back(std::move(queue->front().resume));
        queue->pop_front();
      }
    }
  }
  for (auto& resume : granted) resume(true);
}

void BodyBudget::close() {
  // Declared outside the locked block so that the waiters are destroyed after the mutex is
  // released: what their handlers own may include a Grant, whose give_back() locks the same mutex.
  std::deque<Waiter> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped = std::move(small_queue_);
    for (auto& waiter : large_queue_) dropped.push_back(std::move(waiter));
    small_queue_.clear();
    large_queue_.clear();
  }
}

std::size_t BodyBudget::available() const {
  std::lock_guard lock(mutex_);
  return free_;
}

std::size_t BodyBudget::waiting() const {
  std::lock_guard lock(mutex_);
  return small_queue_.size() + large_queue_.size();
}

}  // namespace vendaro::relay::http
