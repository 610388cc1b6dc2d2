#pragma once
// Runs one coroutine to its end (tests only), on a context of this thread
// that outlives the call: a relay worker that hands a lock over or posts a
// completion may still be waking the context when the awaited step has
// already ended, so the context must not be destroyed under it.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

namespace vendaro::test {

template <typename T>
T run_async(boost::asio::awaitable<T> work) {
  static thread_local boost::asio::io_context io;
  auto result = boost::asio::co_spawn(io, std::move(work), boost::asio::use_future);
  io.restart();
  io.run();
  return result.get();
}

}  // namespace vendaro::test
