// The tracking allocator behind every buffer, string and array of the program's own code.
// Each block carries a 16-byte header {size, 0xDEADC0DE, 0xBAADB00B, 0} before the caller's bytes; the
// fourth word is 0 in every block made or grown, and is the owner's to use (a text's record).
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
// The largest block made: a block's size is kept in the 31 low bits of its first header word.
inline constexpr size_t kMaxBlockSize = 0x7FFFFFFFu - kHeaderSize;

void Init();
void Startup();
// Returns null for size 0; the block is zero-filled when clear is set. Never returns null otherwise: a
// size past kMaxBlockSize, or one the system cannot give, ends the program as out of memory.
void* Allocate(size_t size, const char* file, int line, bool clear);
// As Allocate, but null, with nothing held, where Allocate would end the program: for sizes that come
// from outside (a script's or a file's), which are refused instead.
void* TryAllocate(size_t size, const char* file, int line, bool clear);
// Frees a tracked block; ignores null and interior addresses; anything else goes to free(). Blocks of up
// to 1024 bytes made on the thread that loaded the program lie in runs of slots of one size class; a
// released one is kept for the next block of its class, and a run whose every block is back is reused
// from its first slot (or, unused, by any class; past a few unused runs, its pages go back).
void Release(void* p);
bool IsTracked(const void* p);
// A block of at least newSize bytes holding the old contents; null gives a fresh zeroed block.
void* Resize(void* p, size_t newSize, const char* file, int line);
void* ResizeRef(void** pp, size_t newSize, const char* file, int line);
// As ResizeRef, but false, with the block as it was, where Resize would end the program.
bool TryResizeRef(void** pp, size_t newSize, const char* file, int line);
template <typename T>
T* ResizeRef(T*& p, size_t newSize, const char* file, int line) {
  void* v = p;
  p = static_cast<T*>(ResizeRef(&v, newSize, file, line));
  return p;
}
uint32_t BlockSize(const void* p);
// Whether the tracked block at p holds at least size bytes, grown where it lies (within its run's slot) when
// that is enough, its totals as after Resize; the grown bytes are not cleared: the caller writes them.
// False, with nothing changed, where a new block is needed (null, foreign and interior addresses too).
bool HoldsOrGrows(void* p, size_t size);
// Drops the first `dropped` bytes of the tracked block at p, whose first `live` bytes are in use, and
// returns where the rest starts: itself a block start, of the size from there to the block's end (sized,
// grown, copied, tested and released as any block; releasing it frees the whole block; its spare header
// word reads 0; it may lie at any byte alignment). The rest stays where it lies while the dropped room
// before it is no larger than the rest; otherwise the rest moves back to the block's own start, so the
// bytes moved over any run of drops never exceed the bytes dropped. p is no block start afterwards
// (unless returned). Null, with nothing changed, when p is no tracked block or dropped is not in (0, live).
char* DropFront(char* p, size_t dropped, size_t live);
// How many tracked blocks were released or moved so far: while the count stays the same, a block start
// BlockSize answered is still a block of the size it answered.
uint64_t ForgottenBlocks();
// The part of that count which can touch a block start at p: outside the small blocks' runs only the
// releases and moves of blocks outside them, so that a large text's size stays known while small blocks
// come and go. The same promise holds for p while this count stays the same.
uint64_t ForgottenBlocksAt(const void* p);
// How many released slots are kept to be handed out again (see Release).
size_t KeptBlocks();
// Small fixed-size records (instances, their variable lists, the nodes of their lists and of the id
// hash, the scripts' lists): no header and no registry entry, carved from slabs and kept on a free list
// per size once released; counted in the totals like tracked blocks. Sizes up to kSmallLimit; a block goes
// back through ReleaseSmall with the size it was made with, never through Release. Sanitizer builds give
// every block its own allocation.
// The pool takes no lock: only the main thread uses it (or a thread the main thread waits for).
inline constexpr size_t kSmallLimit = 1024;
void* AllocateSmall(size_t size, bool clear);
void ReleaseSmall(void* p, size_t size);
// The same for a size known when compiling: the common case (a released block to reuse, or room left in
// the slab being carved) is inlined into the caller; anything else takes the calls above.
template <size_t Size>
void* AllocateSmallOf();
template <size_t Size>
void ReleaseSmallOf(void* p);
void DumpStats(int level, const char* title);
void NextFrame();
// Marks an address as pointing offset bytes into the tracked block that starts at base.
void MarkInterior(void* base, uint32_t offset);
[[noreturn]] void OutOfMemory();

// Running totals (bytes in use is the one reported), counted in 64 bits: several blocks near the largest
// size pass 2^31 bytes together.
int64_t TotalBytes();
int64_t TotalBlocks();

// The pool's state for one block size, read by the inlined common paths above. Its owner is the pool in
// MemoryManager.cpp; nothing else changes it.
struct SmallClass {
  struct FreeBlock {
    FreeBlock* next;
  };
  FreeBlock* free = nullptr;
  char* carve = nullptr;
  char* carveEnd = nullptr;
  size_t live = 0;   // blocks handed out and not yet released
  size_t bytes = 0;  // the sizes they were asked for, summed
};
extern SmallClass gSmallClassTable[kSmallLimit / 8];
inline SmallClass* SmallClasses() { return gSmallClassTable; }
// Every block of a size is back: carving restarts at the first slab.
void SmallClassEmptied(SmallClass& c);

#if defined(__SANITIZE_ADDRESS__)
#define KESTRUN_SMALL_BLOCKS_EACH_ALONE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRUN_SMALL_BLOCKS_EACH_ALONE 1
#endif
#endif

// Fetches the cache line holding p for writing; changes nothing.
inline void PrefetchForWrite(const void* p) {
#if defined(__x86_64__)
  __asm__ volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p, 1);
#endif
}

inline constexpr size_t SmallStrideOf(size_t size) { return size < 8 ? 8 : (size + 7) & ~size_t{7}; }

// A released block of the size's class, or the next one of the slab being carved; null when a new slab
// is needed. It makes no call, so that the common path keeps the caller's registers where they are.
inline void* TakeSmallQuick(size_t size) {
  size_t stride = SmallStrideOf(size);
  SmallClass& c = SmallClasses()[stride / 8 - 1];
  void* p;
  if (c.free) {
    p = c.free;
    c.free = c.free->next;
  } else if (static_cast<size_t>(c.carveEnd - c.carve) >= stride) {
    p = c.carve;
    c.carve += stride;
  } else {
    return nullptr;
  }
  ++c.live;
  c.bytes += size;
  return p;
}

template <size_t Size>
inline void* AllocateSmallOf() {
  static_assert(Size > 0 && Size <= kSmallLimit);
#ifndef KESTRUN_SMALL_BLOCKS_EACH_ALONE
  void* p = TakeSmallQuick(Size);
  return p ? p : AllocateSmall(Size, false);
#else
  return AllocateSmall(Size, false);
#endif
}

// Starts fetching, for writing, the block of the size that the pool's carving hands out `ahead` blocks
// from now (nothing when the carving is not that far from its slab's end, or blocks come from the free
// list). A caller making many records one after another keeps their first stores from waiting.
template <size_t Size>
inline void PrefetchCarveAhead(size_t ahead) {
#ifndef KESTRUN_SMALL_BLOCKS_EACH_ALONE
  constexpr size_t stride = SmallStrideOf(Size);
  const SmallClass& c = SmallClasses()[stride / 8 - 1];
  const char* at = c.carve + ahead * stride;
  if (c.free || at + stride > c.carveEnd) return;  // no carving: both are null
  for (size_t offset = 0; offset < stride; offset += 64) PrefetchForWrite(at + offset);
  PrefetchForWrite(at + stride - 1);
#else
  (void)ahead;
#endif
}

template <size_t Size>
inline void ReleaseSmallOf(void* p) {
  static_assert(Size > 0 && Size <= kSmallLimit);
#ifndef KESTRUN_SMALL_BLOCKS_EACH_ALONE
  if (!p) return;
  SmallClass& c = SmallClasses()[SmallStrideOf(Size) / 8 - 1];
  auto* f = static_cast<SmallClass::FreeBlock*>(p);
  f->next = c.free;
  c.free = f;
  c.bytes -= Size;
  if (--c.live == 0) SmallClassEmptied(c);
#else
  ReleaseSmall(p, Size);
#endif
}

}  // namespace MemoryManager

#define MEM_ALLOC(size) MemoryManager::Allocate((size), __FILE__, __LINE__, true)
#define MEM_ALLOC_NOCLEAR(size) MemoryManager::Allocate((size), __FILE__, __LINE__, false)
#define MEM_RESIZE(p, size) MemoryManager::Resize((p), (size), __FILE__, __LINE__)
#define MEM_FREE(p) MemoryManager::Release(p)
