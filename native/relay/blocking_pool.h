#pragma once
// A pool for blocking work (child processes, blocking library calls) so the
// relay's two worker threads never wait on them. Threads are made on demand up
// to a ceiling and leave after a while idle. A thread the system will not
// start (the process at its limit for a while) is not counted: its job waits
// in line until a thread frees up or one can start.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <variant>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace vendaro::relay {

class BlockingPool : public std::enable_shared_from_this<BlockingPool> {
 public:
  static constexpr std::size_t DEFAULT_MAX_THREADS = 512;
  explicit BlockingPool(std::size_t max_threads = DEFAULT_MAX_THREADS,
                        std::chrono::milliseconds idle_timeout = std::chrono::seconds(10));
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Runs job on a pool thread. A job that has started runs to its end even when
  // nobody waits for it any more. When no thread is free and none can start,
  // the job waits in line; given `retry_on`, starting a thread for it is tried
  // again on that executor, at growing intervals, until one starts.
  void submit(std::function<void()> job, boost::asio::any_io_executor retry_on = {});

  // Runs fn on the pool and resumes the awaiting coroutine on its executor with
  // fn's result (or exception).
  template <typename Fn>
  boost::asio::awaitable<std::invoke_result_t<Fn>> run(Fn fn);

  std::size_t thread_count() const;

 private:
  void worker();
  // Starts one thread and counts it, under mutex_; false when it did not start.
  bool start_thread();
  // Starts threads for the jobs that no thread is about to take; false when
  // one of them could not start.
  bool start_for_waiting_jobs();
  void retry_starts(boost::asio::any_io_executor executor, std::chrono::milliseconds delay);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t max_threads_;
  std::chrono::milliseconds idle_timeout_;
  std::size_t threads_ = 0;   // started, not yet gone
  std::size_t starting_ = 0;  // started, not yet at their first job
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

template <typename Fn>
boost::asio::awaitable<std::invoke_result_t<Fn>> BlockingPool::run(Fn fn) {
  using R = std::invoke_result_t<Fn>;
  using Result = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
  using Signature = void(std::exception_ptr, std::optional<Result>);
  auto value = co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), Signature>(
      [this, fn = std::move(fn)](auto handler) mutable {
        auto ex = boost::asio::get_associated_executor(handler);
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        submit(
            [fn = std::move(fn), shared, ex]() mutable {
          std::exception_ptr error;
          std::optional<Result> result;
          try {
            if constexpr (std::is_void_v<R>) {
              fn();
              result.emplace();
            } else {
              result.emplace(fn());
            }
          } catch (...) {
            error = std::current_exception();
          }
          boost::asio::post(ex, [shared, error, result = std::move(result)]() mutable {
            (*shared)(error, std::move(result));
          });
            },
            boost::asio::any_io_executor(ex));
      },
      boost::asio::use_awaitable);
  if constexpr (!std::is_void_v<R>) co_return std::move(*value);
}

}  // namespace vendaro::relay
