#include "relay/fair_rw_lock.h"

#include <vector>


namespace vendaro::relay {

bool FairRwLock::can_grant(bool exclusive) const {
  return exclusive ? (!writer_ && readers_ == 0) : !writer_;
}

void FairRwLock::complete(Handler handler, boost::system::error_code ec) {
  // Never resume the waiter inside our own call stack (or under our mutex).
  handler(ec);
}

bool FairRwLock::try_acquire(bool exclusive) {
  std::lock_guard lock(mutex_);
  if (!queue_.empty() || !can_grant(exclusive)) return false;
  if (exclusive)
    writer_ = true;
  else
    ++readers_;
  return true;
}

void FairRwLock::enqueue(bool exclusive, Handler handler, boost::asio::cancellation_slot slot) {
  std::unique_lock lock(mutex_);
  if (queue_.empty() && can_grant(exclusive)) {
    if (exclusive)
      writer_ = true;
    else
      ++readers_;
    lock.unlock();
    complete(std::move(handler), {});
    return;
  }
  const std::uint64_t id = next_id_++;
  queue_.push_back(Waiter{id, exclusive, std::move(handler)});
  if (slot.is_connected()) {
    // The slot may fire after we granted; cancel() then finds no waiter.
    slot.assign([this, id](boost::asio::cancellation_type) { cancel(id); });
  }
}

void FairRwLock::grant_waiting(std::vector<Handler>& granted) {
  // FIFO: stop at the first waiter that cannot have the lock yet.
  while (!queue_.empty() && can_grant(queue_.front().exclusive)) {
    if (queue_.front().exclusive)
      writer_ = true;
    else
      ++readers_;
    granted.push_back(std::move(queue_.front().handler));
    queue_.pop_front();
    if (writer_) break;
  }
}

void FairRwLock::cancel(std::uint64_t id) {
  std::unique_lock lock(mutex_);
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (it->id != id) continue;
    Handler handler = std::move(it->handler);
    const bool was_front = it == queue_.begin();
    queue_.erase(it);
    // A writer leaving the front may let the readers behind it in.
    std::vector<Handler> granted;
    if (was_front) grant_waiting(granted);
    lock.unlock();
    complete(std::move(handler), boost::asio::error::operation_aborted);
    for (auto& h : granted) complete(std::move(h), {});
    return;
  }
}

void FairRwLock::release(bool exclusive) {
  std::vector<Handler> granted;
  {
    std::unique_lock lock(mutex_);
    if (exclusive)
      writer_ = false;
    else
      --readers_;
    grant_waiting(granted);
  }
  for (auto& h : granted) complete(std::move(h), {});
}

std::size_t FairRwLock::waiting() const {
  std::unique_lock lock(mutex_);
  return queue_.size();
}
bool FairRwLock::write_held() const {
  std::unique_lock lock(mutex_);
  return writer_;
}
std::size_t FairRwLock::readers() const {
  std::unique_lock lock(mutex_);
  return readers_;
}

}  // namespace vendaro::relay
