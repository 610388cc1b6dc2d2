#pragma once
// How the process's allocator treats large short-lived buffers.

namespace vendaro::platform {

// Each forwarded request allocates and frees transfer buffers of tens of
// KiB. Where the allocator hands freed memory at the top of its heap back to
// the system at once (glibc's default 128 KiB threshold), the next request
// faults it in again; keep a few MiB instead. Process-wide; call once.
void keep_allocator_tops();

}  // namespace vendaro::platform
