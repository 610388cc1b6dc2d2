#include "platform/memory.h"

namespace vendaro::platform {

// The process heap keeps freed blocks of this size for reuse on its own.
void keep_allocator_tops() {}

}  // namespace vendaro::platform
