#pragma once
// Room for the request bodies held in memory at once. A request takes its
// body's size before the body is read and gives it back when its answer has
// been made; one that does not fit waits. Small bodies have a queue of their
// own and a share of the room large ones cannot take, so they never wait
// behind a large one.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include <boost/asio/awaitable.hpp>

namespace vendaro::relay::http {

class BodyBudget {
 public:
  // Bodies under this size are small.
  static constexpr std::size_t SMALL_BODY = 1024 * 1024;

  explicit BodyBudget(std::size_t total) : total_(total), large_total_(total - total / 8), free_(total) {}
  BodyBudget(const BodyBudget&) = delete;
  BodyBudget& operator=(const BodyBudget&) = delete;

  // Bytes taken; given back when it goes.
  class Grant {
   public:
    Grant() = default;
    Grant(Grant&& other) noexcept
        : budget_(std::exchange(other.budget_, nullptr)),
          bytes_(std::exchange(other.bytes_, 0)),
          large_(other.large_) {}
    Grant& operator=(Grant&& other) noexcept {
      if (this != &other) {
        reset();
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
        large_ = other.large_;
      }
      return *this;
    }
    ~Grant() { reset(); }
    void reset() {
      if (budget_) std::exchange(budget_, nullptr)->give_back(std::exchange(bytes_, 0), large_);
    }
    std::size_t bytes() const { return bytes_; }

   private:
    friend class BodyBudget;
    Grant(BodyBudget* budget, std::size_t bytes, bool large) : budget_(budget), bytes_(bytes), large_(large) {}
    BodyBudget* budget_ = nullptr;
    std::size_t bytes_ = 0;
    bool large_ = false;
  };

  // Takes `bytes` (at most what its kind may hold), waiting for room when
  // needed. A cancelled wait leaves its queue and throws operation_aborted.
  boost::asio::awaitable<Grant> take(std::size_t bytes);

  // Drops every waiter without resuming it and resumes no one from then
  // on: the executors the waiters would be resumed on are going away. A
  // waiter's frame may own the budget, so nothing here is touched after the
  // waiters are dropped.
  void close();

  std::size_t available() const;
  std::size_t waiting() const;

 private:
  // Called with true when granted, false when the wait was cancelled.
  using Resume = std::function<void(bool)>;
  struct Waiter {
    std::uint64_t id;
    std::size_t bytes;
    Resume resume;
  };
  bool is_large(std::size_t bytes) const { return bytes >= SMALL_BODY; }
  bool fits(std::size_t bytes) const;  // under the mutex
  void take_room(std::size_t bytes);   // under the mutex
  // 0 when granted at once, or refused once closed (resume already called).
  std::uint64_t enqueue(std::size_t bytes, Resume resume);
  void cancel(std::uint64_t id);
  void give_back(std::size_t bytes, bool large);

  const std::size_t total_;
  const std::size_t large_total_;
  mutable std::mutex mutex_;
  std::size_t free_;
  std::size_t large_used_ = 0;
  std::uint64_t next_id_ = 1;
  bool closed_ = false;
  std::deque<Waiter> small_queue_;
  std::deque<Waiter> large_queue_;
};

}  // namespace vendaro::relay::http
