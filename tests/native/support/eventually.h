#pragma once
// Polls a condition that another thread makes true, up to a limit. The
// limit only ends a failing wait, so it is long enough for a loaded machine.
#include <chrono>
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

}  // namespace vendaro::test
