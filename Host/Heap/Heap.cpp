/*
 * Fixes both glibc thresholds, which also turns off their automatic adjustment.
 */
#include "Host/Heap/Heap.h"

#include <malloc.h>

void Heap_KeepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapMappedBlockBytes));
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}
