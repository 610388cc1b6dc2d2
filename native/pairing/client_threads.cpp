#include "pairing/client_threads.h"

#include <boost/asio/executor_work_guard.hpp>
#include <memory>
#include <optional>
#include <thread>

namespace vendaro::pairing {

namespace {

// Three: one thread's TLS and libcurl work capped the relay; four gave no
// more with 32 callers and a wider tail.
constexpr int CLIENT_THREADS = 3;

struct ClientThread {
  boost::asio::io_context context{1};
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work{
      context.get_executor()};
  std::thread thread{[this] { context.run(); }};
};

class ClientThreads {
 public:
  ClientThreads() {
    for (int i = 0; i < CLIENT_THREADS; ++i) {
      threads_.push_back(std::make_unique<ClientThread>());
      contexts_.push_back(&threads_.back()->context);
    }
  }
  // At exit; the lanes still on a context leave it when it is destroyed.
  ~ClientThreads() {
    for (auto& own : threads_) {
      own->work.reset();
      own->context.stop();
    }
    for (auto& own : threads_) own->thread.join();
  }
  const std::vector<boost::asio::io_context*>& contexts() const { return contexts_; }

 private:
  std::vector<std::unique_ptr<ClientThread>> threads_;
  std::vector<boost::asio::io_context*> contexts_;
};

}  // namespace

const std::vector<boost::asio::io_context*>& client_thread_contexts() {
  static ClientThreads threads;
  return threads.contexts();
}

}  // namespace vendaro::pairing
