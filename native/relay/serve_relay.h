#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "relay/http/types.h"
#include "relay/relay_options.h"

namespace vendaro::relay {

namespace http {
struct Server;
}

// What a relay serves: its routes and the state every handler is given.
struct RelayService {
  std::shared_ptr<RelayState> state;
  std::shared_ptr<const http::RouteTable> routes;
};

// Writes "Vendaro relay stopped: {reason}" to standard error.
void report_relay_stopped(std::string_view reason);

// Binds the port and serves until binding fails or serving ends.
// Connections are served on each of `workers` in turn, each the executor of a
// context that one thread runs. `on_serving` is given the server once the
// port listens.
boost::asio::awaitable<void> serve_relay(RelayService service, std::vector<boost::asio::any_io_executor> workers,
                                         RelayOptions options,
                                         std::function<void(std::shared_ptr<http::Server>)> on_serving = {});

// The relay's run time: the accepting loop on the thread that calls run(), the
// connections on two worker threads. Tests stop it; the program never does.
class RelayRuntime {
 public:
  RelayRuntime();
  ~RelayRuntime();
  RelayRuntime(const RelayRuntime&) = delete;
  RelayRuntime& operator=(const RelayRuntime&) = delete;
  void run(RelayService service, RelayOptions options);
  void stop();
  // One context per worker thread: a connection, and the main-PC transfers
  // it starts, stay on one thread.
  std::vector<boost::asio::io_context*> workers() const;

 private:
  // Declared first so it is destroyed last: the pending accept holds a
  // socket of a worker context, which must not outlive the worker context.
  std::vector<std::unique_ptr<boost::asio::io_context>> worker_contexts_;
  boost::asio::io_context accept_context_;
  std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  std::vector<std::thread> workers_;
  // Set on the thread that runs run(); read once run() has returned.
  std::weak_ptr<http::Server> server_;
};

}  // namespace vendaro::relay
