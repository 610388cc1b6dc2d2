/*
 * Keeps a bounded pool of used string buffers, shared by the whole process under a mutex, so that
 * a large body can reuse an earlier one's memory: give_back_body_storage fills it and
 * take_body_storage draws from it.
 */
#include "relay/http/body_storage.h"

#include <mutex>
#include <utility>
#include <vector>

namespace vendaro::relay::http {

namespace {

// Enough for the bodies in flight on a busy station; larger ones are freed.
constexpr std::size_t KEPT_BODY_MAX = 8 * 1024 * 1024;
constexpr std::size_t KEPT_TOTAL_MAX = 32 * 1024 * 1024;

struct Kept {
  std::mutex mutex;
  std::vector<std::string> spare;
  std::size_t total = 0;
};

Kept& kept() {
  static Kept instance;
  return instance;
}

}  // namespace

std::string take_body_storage(std::size_t length) {
  if (length >= KEPT_BODY_MIN && length <= KEPT_BODY_MAX) {
    auto& k = kept();
    std::lock_guard lock(k.mutex);
    for (auto it = k.spare.begin(); it != k.spare.end(); ++it) {
      if (it->capacity() < length) continue;
      std::string storage = std::move(*it);
      k.spare.erase(it);
      // Capacity, not length, is counted here and when a buffer is kept, so total matches what the
      // pool holds.
      k.total -= storage.capacity();
      return storage;
    }
  }
  return {};
}

void give_back_body_storage(std::string storage) {
  const std::size_t room = storage.capacity();
  if (room < KEPT_BODY_MIN || room > KEPT_BODY_MAX) return;
  storage.clear();
  auto& k = kept();
  std::lock_guard lock(k.mutex);
  // Over the bound the string is freed on return: with 30 MiB kept, one of 4 MiB is not added.
  if (k.total + room > KEPT_TOTAL_MAX) return;
  k.total += room;
  k.spare.push_back(std::move(storage));
}

}  // namespace vendaro::relay::http
