#pragma once
// Failures tests ask of the platform layer where the system gives them only
// in conditions a test cannot make at will: a process at its limit of
// threads, a disk that fails a flush. Nothing in the program sets them.
// Each takes a system error code (errno on Linux, a Windows error code on
// Windows); 0 lifts it.
namespace vendaro::platform::faults {

// Every thread start of the platform layer fails with this error.
void fail_thread_starts(int code);
// Every flush of a file written to be durable fails with this error.
void fail_file_flushes(int code);
// Every flush of a folder after a file was moved into it fails with this error.
void fail_folder_flushes(int code);

int thread_start_failure();
int file_flush_failure();
int folder_flush_failure();

}  // namespace vendaro::platform::faults
