/*
 * Has glibc return free heap pages; does nothing under other libraries.
 */
#include "core/utils/memory_release.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velquin {

void releaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace velquin
