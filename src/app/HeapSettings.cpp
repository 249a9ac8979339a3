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
    // Pictures and textures come and go in blocks of a megabyte and more; mapped on their own
    // they go back to the system when freed, instead of staying in the heaps as free space.
    // Smaller blocks stay in the heaps: at 128 KiB every poster and every video frame's
    // buffers were mapped anew, which made Home's start-up about 0.6 s slower.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}
