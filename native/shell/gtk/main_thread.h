#pragma once
// Runs work on the GTK main thread from any thread and waits for its result.
#include <glib.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace vendaro::shell::gtk {

// Marks the calling thread as the shell's main thread.
void mark_main_thread();
bool on_main_thread();

// Nothing when the main loop did not run the work within the limit (it has
// ended, or is blocked).
template <class R>
std::optional<R> call_on_main_thread(std::function<R()> work,
                                     std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  if (on_main_thread()) return work();
  struct Job {
    std::function<R()> work;
    std::promise<R> done;
  };
  auto* job = new Job{std::move(work), {}};
  auto result = job->done.get_future();
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Job*>(data);
        job->done.set_value(job->work());
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<Job*>(data); });
  if (result.wait_for(limit) != std::future_status::ready) return std::nullopt;
  try {
    return result.get();
  } catch (const std::future_error&) {  // dropped unrun: the loop has ended
    return std::nullopt;
  }
}

}  // namespace vendaro::shell::gtk
