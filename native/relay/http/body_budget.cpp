#include "relay/http/body_budget.h"

#include <algorithm>
#include <vector>

namespace vendaro::relay::http {

boost::asio::awaitable<BodyBudget::Grant> BodyBudget::take(std::size_t bytes) {
  bytes = std::min(bytes, total_);
  if (!take_now(bytes)) {
    co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(
        [this, bytes](auto handler) {
          auto executor = boost::asio::get_associated_executor(handler);
          auto shared = std::make_shared<decltype(handler)>(std::move(handler));
          // Resumed on its own executor, never inside give_back's call.
          enqueue(bytes, [shared, executor] { boost::asio::post(executor, [shared] { std::move(*shared)(); }); });
        },
        boost::asio::use_awaitable);
  }
  co_return Grant(this, bytes);
}

bool BodyBudget::take_now(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  if (!queue_.empty() || bytes > free_) return false;
  free_ -= bytes;
  return true;
}

void BodyBudget::enqueue(std::size_t bytes, Resume resume) {
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty() && bytes <= free_) {
      free_ -= bytes;
    } else {
      queue_.push_back(Waiter{bytes, std::move(resume)});
      return;
    }
  }
  resume();
}

void BodyBudget::give_back(std::size_t bytes) {
  std::vector<Resume> granted;
  {
    std::lock_guard lock(mutex_);
    free_ += bytes;
    // In order: a large body first in line is not passed by smaller ones.
    while (!queue_.empty() && queue_.front().bytes <= free_) {
      free_ -= queue_.front().bytes;
      granted.push_back(std::move(queue_.front().resume));
      queue_.pop_front();
    }
  }
  for (auto& resume : granted) resume();
}

std::size_t BodyBudget::available() const {
  std::lock_guard lock(mutex_);
  return free_;
}

std::size_t BodyBudget::waiting() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace vendaro::relay::http
