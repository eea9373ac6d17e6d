// The tracking allocator behind every buffer, string and array of the program's own code.
// Each block carries a 16-byte header {size, 0xDEADC0DE, 0xBAADB00B, 0} before the caller's bytes.
// Blocks never shrink on resize; fresh bytes of a resize read as zero.
#pragma once
#include <cstddef>
#include <cstdint>

namespace MemoryManager {

inline constexpr uint32_t kMagicA = 0xDEADC0DEu;  // second header word
inline constexpr uint32_t kMagicB = 0xBAADB00Bu;  // third header word
inline constexpr size_t kHeaderSize = 16;
inline constexpr uint32_t kInteriorBit = 0x80000000u;
inline constexpr uint32_t kInteriorMaxOffset = 8192;

void Init();
void Startup();
// Returns null for size 0; the block is zero-filled when clear is set. Never returns null otherwise.
void* Allocate(size_t size, const char* file, int line, bool clear);
// Frees a tracked block; ignores null and interior addresses; anything else goes to free().
void Release(void* p);
bool IsTracked(const void* p);
// A block of at least newSize bytes holding the old contents; null gives a fresh zeroed block.
void* Resize(void* p, size_t newSize, const char* file, int line);
void* ResizeRef(void** pp, size_t newSize, const char* file, int line);
template <typename T>
T* ResizeRef(T*& p, size_t newSize, const char* file, int line) {
  void* v = p;
  p = static_cast<T*>(ResizeRef(&v, newSize, file, line));
  return p;
}
uint32_t BlockSize(const void* p);
// Small fixed-size records (instances, their variable lists, the nodes of their lists and of the id
// hash): no header and no registry entry, carved from slabs and kept on a free list per size once
// released; counted in the totals like tracked blocks. Sizes up to kSmallLimit; a block goes back through ReleaseSmall with the
// size it was made with, never through Release. Sanitizer builds give every block its own allocation.
// The pool takes no lock: only the main thread uses it (or a thread the main thread waits for).
inline constexpr size_t kSmallLimit = 1024;
void* AllocateSmall(size_t size, bool clear);
void ReleaseSmall(void* p, size_t size);
void DumpStats(int level, const char* title);
void NextFrame();
// Marks an address as pointing offset bytes into the tracked block that starts at base.
void MarkInterior(void* base, uint32_t offset);
[[noreturn]] void OutOfMemory();

// Running totals (bytes in use is the one reported).
int32_t TotalBytes();
int32_t TotalBlocks();
int32_t FrameCount();

}  // namespace MemoryManager

#define MEM_ALLOC(size) MemoryManager::Allocate((size), __FILE__, __LINE__, true)
#define MEM_ALLOC_NOCLEAR(size) MemoryManager::Allocate((size), __FILE__, __LINE__, false)
#define MEM_RESIZE(p, size) MemoryManager::Resize((p), (size), __FILE__, __LINE__)
#define MEM_FREE(p) MemoryManager::Release(p)
