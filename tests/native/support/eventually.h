#pragma once
// Polls a condition that another thread makes true, up to a limit. The
// limit only ends a failing wait, so it is long enough for a loaded machine.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace vendaro::test {

template <typename Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Whether `work` ends within the limit. It runs on a thread of its own that
// is left behind when it does not (a test then fails instead of hanging).
template <typename Work>
bool ends_within(Work work, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread([work = std::move(work), done]() mutable {
    work();
    *done = true;
  }).detach();
  return eventually([&] { return done->load(); }, limit);
}

}  // namespace vendaro::test
