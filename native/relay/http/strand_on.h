#pragma once
// A strand of its own for an event socket.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

namespace vendaro::relay::http {

// Straight on the executor's io_context where it is one: a strand over the
// type-erased executor allocates on every handler it runs.
inline boost::asio::any_io_executor strand_on(const boost::asio::any_io_executor& executor) {
  if (const auto* io = executor.target<boost::asio::io_context::executor_type>())
    return boost::asio::make_strand(*io);
  return boost::asio::make_strand(executor);
}

}  // namespace vendaro::relay::http
