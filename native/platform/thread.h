#pragma once
// Threads with a chosen stack size (std::thread cannot set one).
#include <cstddef>
#include <functional>
#include <string>
#include <system_error>

namespace vendaro::platform {

struct ThreadOptions {
  std::size_t stack_size = 2 * 1024 * 1024;  // reserved, committed as it is used
  std::string name;                          // empty: no name
};

// Starts `body` on a new thread that nobody joins. The error when the system
// refused to create it.
std::error_code spawn_detached(std::function<void()> body, const ThreadOptions& options = {});

// Starts `body` on a new thread and waits until it ends.
std::error_code run_on_thread_and_join(std::function<void()> body, const ThreadOptions& options);

}  // namespace vendaro::platform
