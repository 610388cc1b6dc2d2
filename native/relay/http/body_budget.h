#pragma once
// Room for the request bodies held in memory at once. A request takes its
// body's size before the body is read and gives it back when its answer has
// been made; one that does not fit waits, first come first served.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace vendaro::relay::http {

class BodyBudget {
 public:
  explicit BodyBudget(std::size_t total) : total_(total), free_(total) {}
  BodyBudget(const BodyBudget&) = delete;
  BodyBudget& operator=(const BodyBudget&) = delete;

  // Bytes taken; given back when it goes.
  class Grant {
   public:
    Grant() = default;
    Grant(Grant&& other) noexcept
        : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}
    Grant& operator=(Grant&& other) noexcept {
      if (this != &other) {
        reset();
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
      }
      return *this;
    }
    ~Grant() { reset(); }
    void reset() {
      if (budget_) std::exchange(budget_, nullptr)->give_back(std::exchange(bytes_, 0));
    }
    std::size_t bytes() const { return bytes_; }

   private:
    friend class BodyBudget;
    Grant(BodyBudget* budget, std::size_t bytes) : budget_(budget), bytes_(bytes) {}
    BodyBudget* budget_ = nullptr;
    std::size_t bytes_ = 0;
  };

  // Takes `bytes` (at most the whole budget), waiting for room when needed.
  boost::asio::awaitable<Grant> take(std::size_t bytes);

  std::size_t available() const;
  std::size_t waiting() const;

 private:
  using Resume = std::function<void()>;
  struct Waiter {
    std::size_t bytes;
    Resume resume;
  };
  bool take_now(std::size_t bytes);
  void enqueue(std::size_t bytes, Resume resume);
  void give_back(std::size_t bytes);

  const std::size_t total_;
  mutable std::mutex mutex_;
  std::size_t free_;
  std::deque<Waiter> queue_;
};

}  // namespace vendaro::relay::http
