#include "platform/foundation/base/ProcessMemory.h"

#include <malloc.h>

namespace platform {

void keepFreedMemory() {
    // The largest threshold glibc takes; only larger blocks get mappings of their own.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

}  // namespace platform
