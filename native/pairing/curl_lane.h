#pragma once
// One libcurl multi handle, driven on one io_context's thread through its
// socket and timer callbacks: a wake-up touches only the sockets that are
// ready instead of every transfer in flight.
//
// Who owns what: libcurl owns the sockets (opened and closed through the
// lane's SocketWatches, which also hold the set the lane waits on); the lane
// owns its multi handle (with the connections pooled in it), the transfers in
// flight and the easy handles kept for the next ones. The context, and the
// thread that runs it, belong to whoever made them (a relay worker, or the
// process's client threads). Everything here runs on that one thread; only
// submit, cancel and close may be called from others, and they hand over.
#include <curl/curl.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "pairing/curl_sockets.h"
#include "pairing/curl_transfer.h"

namespace vendaro::pairing {

class CurlLane : public std::enable_shared_from_this<CurlLane> {
 public:
  // `host` is the relay worker whose callers the lane serves on their own
  // thread, or null for a lane on a client thread.
  CurlLane(boost::asio::io_context& context, const boost::asio::execution_context* host,
           std::shared_ptr<const ClientSettings> settings);
  ~CurlLane();
  CurlLane(const CurlLane&) = delete;
  CurlLane& operator=(const CurlLane&) = delete;

  // False when libcurl could not make its handles.
  bool start();

  void submit(std::shared_ptr<Transfer> transfer);
  void cancel(std::uint64_t id);
  // Ends every transfer and closes the pool, on the lane's thread.
  void close();
  // The context is being destroyed (its thread has stopped): lets go of all
  // that belongs to it. The client may live on; its sends then fail.
  void leave_context();

  const boost::asio::execution_context* host() const { return host_; }
  std::atomic<int> in_flight{0};  // submitted and not yet completed

 private:
  using Clock = std::chrono::steady_clock;
  struct Io {
    explicit Io(boost::asio::io_context& context) : timer(context), idle_timer(context), sockets(context) {}
    boost::asio::steady_timer timer;
    boost::asio::steady_timer idle_timer;
    SocketWatches sockets;
  };

  static int on_socket_wanted(CURL*, curl_socket_t fd, int what, void* user, void*);
  static int on_timer_wanted(CURLM*, long timeout_ms, void* user);

  bool make_multi();
  void shut_down();
  void start_transfer(std::shared_ptr<Transfer> transfer);
  void cancel_now(std::uint64_t id);
  CURL* borrow_easy();
  void give_back(Transfer& transfer);
  void complete(const std::shared_ptr<Transfer>& transfer, MainPcResult result, bool inline_ok = false);

  void wait_for_sockets();
  void on_sockets_ready();
  void wait_until(Clock::time_point when);
  void on_timer_fired();
  void act_on_timeout();
  void finish_done();
  void went_quiet();
  void watch_idle_pool();

  boost::asio::io_context::executor_type executor_;
  const boost::asio::execution_context* host_;
  std::shared_ptr<const ClientSettings> settings_;
  std::optional<Io> io_;
  std::atomic<bool> left_{false};  // the context is gone
  CURLM* multi_ = nullptr;
  CURLSH* share_ = nullptr;
  std::optional<Clock::time_point> deadline_;  // libcurl's
  bool timer_armed_ = false, timeout_posted_ = false, waiting_ = false;
  std::unordered_map<std::uint64_t, std::shared_ptr<Transfer>> running_;
  std::vector<CURL*> idle_easies_;
  Clock::time_point last_active_ = Clock::now();
  bool pooled_ = false, idle_armed_ = false;
};

}  // namespace vendaro::pairing
