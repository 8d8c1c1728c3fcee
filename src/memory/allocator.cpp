/*
 * Pins glibc's mapping threshold, ending its automatic adjustment; elsewhere does nothing.
 */
#include "memory/allocator.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

void Allocator::keepLargeBlocksMapped()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
#endif
}
