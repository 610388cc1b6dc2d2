#include "relay/serve_relay.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/this_coro.hpp>

#include "platform/error_code_text.h"
#include "platform/memory.h"
#include "relay/http/server.h"

namespace vendaro::relay {

namespace asio = boost::asio;

namespace {

constexpr int RELAY_LISTEN_BACKLOG = 128;
constexpr int RELAY_WORKER_THREADS = 2;

// An IPv4 socket children do not inherit. A second copy must not share the
// port. On Linux SO_REUSEADDR never lets two listeners share a port; it only
// lets a restarted relay bind while connections of the previous run linger
// in TIME_WAIT, which Windows allows without any option.
boost::system::error_code bind_listener(asio::ip::tcp::acceptor& acceptor, const RelayOptions& options) {
  boost::system::error_code ec;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return {errno, boost::system::system_category()};
  acceptor.assign(asio::ip::tcp::v4(), fd, ec);
  if (ec) {
    ::close(fd);
    return ec;
  }
#ifdef __linux__
  acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (ec) return ec;
#endif
  auto address = asio::ip::make_address_v4(options.address, ec);
  if (ec) return ec;
  acceptor.bind({address, options.port}, ec);
  if (ec) return ec;
  acceptor.listen(RELAY_LISTEN_BACKLOG, ec);
  return ec;
}

}  // namespace

void report_relay_stopped(std::string_view reason) {
  std::fprintf(stderr, "Vendaro relay stopped: %.*s\n", static_cast<int>(reason.size()), reason.data());
}

asio::awaitable<void> serve_relay(RelayService service, std::vector<asio::any_io_executor> workers,
                                  RelayOptions options, std::function<void(std::shared_ptr<http::Server>)> on_serving) {
  asio::ip::tcp::acceptor acceptor(co_await asio::this_coro::executor);
  if (auto ec = bind_listener(acceptor, options)) {
    std::fprintf(stderr, "Vendaro: port %u is already in use (%s); is Vendaro already open?\n",
                 static_cast<unsigned>(options.port), platform::error_code_text(ec).c_str());
    co_return;
  }
  if (options.on_state) options.on_state(service.state);
  if (options.on_listening) options.on_listening(acceptor.local_endpoint().port());
  auto server = std::make_shared<http::Server>(options.server_limits, std::move(service.routes),
                                              std::move(service.state), acceptor.local_endpoint().port());
  if (on_serving) on_serving(server);
  auto ec = co_await http::serve_connections(acceptor, std::move(workers), std::move(server));
  if (ec) report_relay_stopped(platform::error_code_text(ec));
}

RelayRuntime::RelayRuntime() : accept_context_(1) {
  platform::keep_allocator_tops();
  for (int i = 0; i < RELAY_WORKER_THREADS; ++i) {
    worker_contexts_.push_back(std::make_unique<asio::io_context>(1));
    work_.emplace_back(worker_contexts_.back()->get_executor());
  }
  for (auto& context : worker_contexts_) {
    workers_.emplace_back([context = context.get()] {
      // A handler that throws ends only its own request; the worker goes on.
      for (;;) {
        try {
          context->run();
          return;
        } catch (...) {
        }
      }
    });
  }
}

std::vector<asio::io_context*> RelayRuntime::workers() const {
  std::vector<asio::io_context*> contexts;
  for (const auto& context : worker_contexts_) contexts.push_back(context.get());
  return contexts;
}

RelayRuntime::~RelayRuntime() {
  stop();
  for (auto& t : workers_) t.join();
  // Before any worker context goes: a request waiting for body room would be
  // resumed on its own worker's context by a grant given back while another
  // worker's context is destroyed.
  if (auto server = server_.lock()) server->bodies.close();
}

void RelayRuntime::run(RelayService service, RelayOptions options) {
  std::vector<asio::any_io_executor> workers;
  for (auto& context : worker_contexts_) workers.push_back(context->get_executor());
  auto serving = [this](std::shared_ptr<http::Server> server) { server_ = server; };
  asio::co_spawn(accept_context_,
                 serve_relay(std::move(service), std::move(workers), std::move(options), std::move(serving)),
                 [](std::exception_ptr failure) {
                   if (!failure) return;
                   try {
                     std::rethrow_exception(failure);
                   } catch (const std::exception& e) {
                     report_relay_stopped(e.what());
                   } catch (...) {
                     report_relay_stopped("unknown error");
                   }
                 });
  accept_context_.run();
}

void RelayRuntime::stop() {
  work_.clear();
  accept_context_.stop();
  for (auto& context : worker_contexts_) context->stop();
}

}  // namespace vendaro::relay
