/*
 * Starts POSIX threads with a chosen stack size, either detached or joined before returning. The
 * body and name travel to the new thread in a heap-allocated Start, whose ownership passes over
 * only when creation succeeds. Failures come back as error codes.
 */
#include "platform/thread.h"

#include <pthread.h>

#include <memory>
#include <utility>

#include "platform/faults.h"

namespace vendaro::platform {
namespace {

struct Start {
  std::function<void()> body;
  std::string name;
};

void* thread_main(void* raw) {
  // Takes ownership, so the Start is freed when the body returns.
  std::unique_ptr<Start> start(static_cast<Start*>(raw));
  if (!start->name.empty()) {
    // The kernel keeps at most 15 bytes of a thread name.
    pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
  }
  start->body();
  return nullptr;
}

std::error_code start_thread(std::function<void()> body, const ThreadOptions& options,
                             bool detached, pthread_t* thread) {
  if (const int code = faults::thread_start_failure()) return {code, std::system_category()};
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return {rc, std::system_category()};
  // A refused stack size leaves rc nonzero, which skips the creation but still destroys the
  // attributes.
  int rc = pthread_attr_setstacksize(&attr, options.stack_size);
  if (rc == 0 && detached) rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (rc == 0) {
    auto start = std::make_unique<Start>(Start{std::move(body), options.name});
    rc = pthread_create(thread, &attr, thread_main, start.get());
    // The new thread owns the Start now and may already have freed it, so it must not be touched.
    // After a failed creation the unique_ptr frees it.
    if (rc == 0) start.release();
  }
  pthread_attr_destroy(&attr);
  return rc == 0 ? std::error_code{} : std::error_code{rc, std::system_category()};
}

}  // namespace

std::error_code spawn_detached(std::function<void()> body, const ThreadOptions& options) {
  pthread_t thread;
  return start_thread(std::move(body), options, true, &thread);
}

std::error_code run_on_thread_and_join(std::function<void()> body, const ThreadOptions& options) {
  pthread_t thread;
  if (auto ec = start_thread(std::move(body), options, false, &thread)) return ec;
  if (int rc = pthread_join(thread, nullptr); rc != 0) return {rc, std::system_category()};
  return {};
}

}  // namespace vendaro::platform
