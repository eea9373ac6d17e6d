// The program's settings of the C heap, made once at start-up before any game runs.
#pragma once

// Makes the heap serve blocks up to 32 MB from its own pages and keep up to 64 MB of freed memory instead
// of handing it back to the system. A frame of the software rasteriser frees its binned scenes and shaded
// vertices and takes them again the next frame, and a game frees its instances in waves and makes the next
// wave at once: pages kept are reused without the system clearing and mapping them anew. Safe to call more
// than once.
void Heap_KeepFreedMemory();
// The size from which the heap takes a block as pages of its own from the system (and gives them back when
// the block is freed), once Heap_KeepFreedMemory has run.
inline constexpr unsigned long kHeapMappedBlockBytes = 32ul << 20;
