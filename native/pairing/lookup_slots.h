#pragma once
// Blocking name lookups, each on a thread of its own, with room for a fixed
// number at once. The system's lookup cannot be interrupted: one whose
// waiter gives it up ends on its thread uncounted, so a name server that
// never answers holds no room past the waiter's limit.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace vendaro::pairing {

class LookupSlots {
 public:
  struct Ticket;

  // `counted`: lookups at once; `threads`: threads at once, given-up
  // lookups still running among them.
  LookupSlots(std::size_t counted, std::size_t threads);

  // Runs `lookup` once there is room. Whatever it touches must outlive it.
  std::shared_ptr<Ticket> submit(std::function<void()> lookup);
  // The waiter stops waiting: a queued lookup never runs, a running one
  // stops counting.
  void give_up(const std::shared_ptr<Ticket>& ticket);

 private:
  void start_waiting();  // with mutex_ held
  void finished(const std::shared_ptr<Ticket>& ticket);

  std::mutex mutex_;
  std::deque<std::shared_ptr<Ticket>> waiting_;
  const std::size_t max_counted_, max_threads_;
  std::size_t counted_ = 0, threads_ = 0;
};

}  // namespace vendaro::pairing
