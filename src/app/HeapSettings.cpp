#include "HeapSettings.h"

#include <cstdlib>  // defines __GLIBC__ on glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void HeapSettings::apply()
{
#if defined(__GLIBC__)
    // Every play starts a dozen mpv threads; with a heap per thread glibc keeps what each
    // left behind, and the process grows with every play. Two shared heaps give it back.
    mallopt(M_ARENA_MAX, 2);
    // No fixed M_MMAP_THRESHOLD: mapping every picture on its own gave back 20 to 60 MB, but
    // made Home's start-up about 0.6 s slower under the software renderer.
#endif
}
