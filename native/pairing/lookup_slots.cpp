/*
 * Starts queued lookups in order on detached threads while both limits leave room. Giving up a
 * counted lookup or finishing one makes room and starts the next; one mutex guards the queue,
 * counts and flags.
 */
#include "pairing/lookup_slots.h"

#include <system_error>
#include <thread>

namespace vendaro::pairing {

struct LookupSlots::Ticket {
  std::function<void()> lookup;
  bool counted = false;
  bool given_up = false;
};

LookupSlots::LookupSlots(std::size_t counted, std::size_t threads) : max_counted_(counted), max_threads_(threads) {}

std::shared_ptr<LookupSlots::Ticket> LookupSlots::submit(std::function<void()> lookup) {
  auto ticket = std::make_shared<Ticket>();
  ticket->lookup = std::move(lookup);
  std::lock_guard lock(mutex_);
  waiting_.push_back(ticket);
  start_waiting();
  return ticket;
}

void LookupSlots::give_up(const std::shared_ptr<Ticket>& ticket) {
  std::lock_guard lock(mutex_);
  ticket->given_up = true;
  if (!ticket->counted) return;  // queued (skipped when its turn comes) or done
  ticket->counted = false;
  // The thread stays taken: with limits 2 and 3, giving up one of two running lookups lets a third
  // start; giving up another starts none.
  --counted_;
  start_waiting();
}

void LookupSlots::start_waiting() {
  while (!waiting_.empty() && counted_ < max_counted_ && threads_ < max_threads_) {
    auto ticket = std::move(waiting_.front());
    waiting_.pop_front();
    if (ticket->given_up) continue;
    try {
      std::thread([this, ticket] {
        ticket->lookup();
        finished(ticket);
      }).detach();
    } catch (const std::system_error&) {
      return;  // no thread now: its waiter's limit ends it
    }
    // The caller still holds the mutex, so even a lookup that ends at once waits in finished()
    // until these counts are raised.
    ticket->counted = true;
    ++counted_;
    ++threads_;
  }
}

void LookupSlots::finished(const std::shared_ptr<Ticket>& ticket) {
  std::lock_guard lock(mutex_);
  --threads_;
  if (ticket->counted) {
    ticket->counted = false;
    --counted_;
  }
  ticket->lookup = nullptr;
  start_waiting();
}

}  // namespace vendaro::pairing
