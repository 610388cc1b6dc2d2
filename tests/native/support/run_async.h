#pragma once
// Runs one coroutine to its end (tests only), on a context of this thread
// that outlives the thread: a relay worker that hands a lock over or posts a
// completion may still be waking the context when the awaited step has
// already ended and the thread is gone, so the context must not be destroyed
// under it. The contexts are kept until the process ends.
#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

namespace vendaro::test {

inline boost::asio::io_context& thread_context() {
  static std::mutex guard;
  static std::vector<std::unique_ptr<boost::asio::io_context>> kept;
  static thread_local boost::asio::io_context* mine = [] {
    std::lock_guard lock(guard);
    kept.push_back(std::make_unique<boost::asio::io_context>());
    return kept.back().get();
  }();
  return *mine;
}

template <typename T>
T run_async(boost::asio::awaitable<T> work) {
  auto& io = thread_context();
  auto result = boost::asio::co_spawn(io, std::move(work), boost::asio::use_future);
  io.restart();
  io.run();
  return result.get();
}

}  // namespace vendaro::test
