#pragma once
// A fair asynchronous reader-writer lock for coroutines. Waiters are served
// first come, first served: any number of readers share it, and once a writer
// waits, readers that come after it wait behind it. A waiter whose operation is
// cancelled (its request went away) leaves the queue without taking the lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <list>
#include <mutex>
#include <utility>
#include <vector>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>

namespace vendaro::relay {

class FairRwLock {
 public:
  // Resumes one waiter (posted to its own executor, never inline).
  using Handler = std::function<void(boost::system::error_code)>;
  FairRwLock() = default;
  FairRwLock(const FairRwLock&) = delete;
  FairRwLock& operator=(const FairRwLock&) = delete;

  // Completes with success once the lock is held (shared or exclusive), or
  // with operation_aborted when cancelled while waiting.
  template <typename Token>
  auto async_acquire(bool exclusive, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code)>(
        [this, exclusive](auto handler) {
          auto slot = boost::asio::get_associated_cancellation_slot(handler);
          auto ex = boost::asio::get_associated_executor(handler);
          auto shared = std::make_shared<decltype(handler)>(std::move(handler));
          Handler resume = [shared, ex](boost::system::error_code ec) {
            boost::asio::post(ex, [shared, ec]() { std::move(*shared)(ec); });
          };
          enqueue(exclusive, std::move(resume), slot);
        },
        token);
  }
  // Takes the lock at once when it is free and nobody waits; false otherwise
  // (then wait with async_acquire). Spares an uncontended holder a trip
  // through its executor's queue.
  bool try_acquire(bool exclusive);

  void release(bool exclusive);

  // Counts for tests and diagnostics.
  std::size_t waiting() const;
  bool write_held() const;
  std::size_t readers() const;

 private:
  struct Waiter {
    std::uint64_t id;
    bool exclusive;
    Handler handler;
  };
  void enqueue(bool exclusive, Handler handler, boost::asio::cancellation_slot slot);
  void cancel(std::uint64_t id);
  bool can_grant(bool exclusive) const;
  void grant_waiting(std::vector<Handler>& granted);  // under mutex_
  static void complete(Handler handler, boost::system::error_code ec);

  mutable std::mutex mutex_;
  std::list<Waiter> queue_;
  std::size_t readers_ = 0;
  bool writer_ = false;
  std::uint64_t next_id_ = 1;
};

// A value guarded by a FairRwLock. The guards release on destruction, also
// when the coroutine holding them is cancelled.
template <typename T>
class AsyncRwLock {
 public:
  class ReadGuard {
   public:
    ReadGuard(ReadGuard&& o) noexcept : lock_(std::exchange(o.lock_, nullptr)) {}
    ReadGuard& operator=(ReadGuard&&) = delete;
    ~ReadGuard() { unlock(); }
    const T& operator*() const { return lock_->value_; }
    const T* operator->() const { return &lock_->value_; }
    void unlock() {
      if (lock_) std::exchange(lock_, nullptr)->lock_.release(false);
    }

   private:
    friend class AsyncRwLock;
    explicit ReadGuard(AsyncRwLock* lock) : lock_(lock) {}
    AsyncRwLock* lock_;
  };
  class WriteGuard {
   public:
    WriteGuard(WriteGuard&& o) noexcept : lock_(std::exchange(o.lock_, nullptr)) {}
    WriteGuard& operator=(WriteGuard&&) = delete;
    ~WriteGuard() { unlock(); }
    T& operator*() const { return lock_->value_; }
    T* operator->() const { return &lock_->value_; }
    void unlock() {
      if (lock_) std::exchange(lock_, nullptr)->lock_.release(true);
    }

   private:
    friend class AsyncRwLock;
    explicit WriteGuard(AsyncRwLock* lock) : lock_(lock) {}
    AsyncRwLock* lock_;
  };

  explicit AsyncRwLock(T value = T{}) : value_(std::move(value)) {}

  boost::asio::awaitable<ReadGuard> read() {
    if (!lock_.try_acquire(false)) co_await lock_.async_acquire(false, boost::asio::use_awaitable);
    co_return ReadGuard(this);
  }
  boost::asio::awaitable<WriteGuard> write() {
    if (!lock_.try_acquire(true)) co_await lock_.async_acquire(true, boost::asio::use_awaitable);
    co_return WriteGuard(this);
  }
  FairRwLock& raw() { return lock_; }

 private:
  FairRwLock lock_;
  T value_;
};

// An asynchronous mutex: the same queue, every holder exclusive.
template <typename T>
class AsyncMutex {
 public:
  using Guard = typename AsyncRwLock<T>::WriteGuard;
  explicit AsyncMutex(T value = T{}) : inner_(std::move(value)) {}
  boost::asio::awaitable<Guard> lock() { return inner_.write(); }

 private:
  AsyncRwLock<T> inner_;
};

}  // namespace vendaro::relay
