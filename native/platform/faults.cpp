/*
 * Holds one atomic error code per kind of failure, so a code set on one thread can be read on
 * another; each starts at 0, which means no forced failure.
 */
#include "platform/faults.h"

#include <atomic>

namespace vendaro::platform::faults {

namespace {

std::atomic<int> thread_start{0};
std::atomic<int> file_flush{0};
std::atomic<int> folder_flush{0};

}  // namespace

void fail_thread_starts(int code) { thread_start.store(code); }
void fail_file_flushes(int code) { file_flush.store(code); }
void fail_folder_flushes(int code) { folder_flush.store(code); }

int thread_start_failure() { return thread_start.load(); }
int file_flush_failure() { return file_flush.load(); }
int folder_flush_failure() { return folder_flush.load(); }

}  // namespace vendaro::platform::faults
