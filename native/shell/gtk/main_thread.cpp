/*
 * Remembers one thread's id atomically; until a thread is marked, the default id matches no
 * running thread and the check is false.
 */
#include "shell/gtk/main_thread.h"

#include <atomic>
#include <thread>

namespace vendaro::shell::gtk {
namespace {
std::atomic<std::thread::id> main_thread_id{};
}

void mark_main_thread() { main_thread_id = std::this_thread::get_id(); }
bool on_main_thread() { return main_thread_id.load() == std::this_thread::get_id(); }

}  // namespace vendaro::shell::gtk
