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
    // Pictures are large blocks (decoded files, their shown forms, textures under a software
    // renderer): mapped on their own, each goes back to the system as it is freed. Left to
    // glibc, the first one freed raises this threshold, later ones land inside the heaps, and
    // the pages between live blocks stay resident.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}
