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
    // No fixed M_MMAP_THRESHOLD: at 1 MiB it gave back 25 to 30 MB on Home and 12 to 17 MB
    // while playing, but Home's start-up under the software renderer took 100 to 180 ms longer
    // (0.6 s at 128 KiB, where every video frame's buffers were also mapped anew).
    // Freed heap is given back instead where much is freed at once: after a burst of picture
    // decodes (ImageStore) and when a player engine goes (MpvEngine).
#endif
}
