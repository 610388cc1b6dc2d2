#include "platform/memory.h"

// Included first: it defines __GLIBC__ (through <features.h>), which the
// check below needs; without it the settings compiled to nothing.
#include <malloc.h>

namespace vendaro::platform {

void keep_allocator_tops() {
#ifdef __GLIBC__
  static const bool done = [] {
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
    return true;
  }();
  (void)done;
#endif
}

}  // namespace vendaro::platform
