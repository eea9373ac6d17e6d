// Tracking allocator. The block header layout is the program's; which addresses are ours is decided by the
// runs' reserved range (small blocks, MemoryManager_Internal.h) or a side registry (the rest) before any
// byte before a pointer is read, so foreign pointers are never touched.
#include "engine/core/Platform/MemoryManager.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include <sys/mman.h>

#include "Host/Dialogs/Dialogs.h"
#include "engine/core/Platform/MemoryManager_Internal.h"

namespace {

using MemoryManagerRuns::BlockHeader;
using MemoryManagerRuns::gRuns;
using MemoryManagerRuns::Run;
using MemoryManagerRuns::Runs;

std::atomic<int64_t> gBytesInUse{0};
std::atomic<int64_t> gBlocks{0};
std::atomic<int32_t> gFrames{0};
std::atomic<int64_t> gSmallBytes{0};
std::atomic<int64_t> gSmallBlocks{0};
bool gInitialised = false;

// A short spin lock: every tracked allocation takes one, and holders never block inside it.
class SpinLock {
 public:
  void lock() {
    while (busy_.exchange(true, std::memory_order_acquire))
      while (busy_.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
  void unlock() { busy_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> busy_{false};
};

// The caller addresses of live tracked blocks, as one bit for every 8-byte-aligned address of each 4 KB
// page that holds a block start: pages in an open-addressed table (linear probing, deletion by shifting
// the run back, so no tombstones) kept at most half full, held in untracked memory. Blocks made one after
// another mostly share a page, so the page last used is tried first. A block's size is in its header,
// read only once the registry has said the address starts a block of ours.
class Registry : public SpinLock {
 public:
  // Whether a block starts at address. Block starts are 8-byte aligned, and the bitmap holds one bit
  // for each aligned address, so an address between two of them is never a start.
  bool find(uintptr_t address) const {
    if (address & 7) return false;
    const Page* p = pageOf(address >> kPageShift);
    return p && (p->bits[word(address)] & bit(address)) != 0;
  }

  void insert(uintptr_t address) {
    uintptr_t number = address >> kPageShift;
    Page* p = pageOf(number);
    if (!p) {
      if ((used_ + 1) * 2 > capacity()) grow();
      size_t i = home(number);
      while (slots_[i].number != 0) i = (i + 1) & mask_;
      slots_[i].number = number;
      ++used_;
      last_ = i;
      p = &slots_[i];
    }
    uint64_t& w = p->bits[word(address)];
    if (!(w & bit(address))) {
      w |= bit(address);
      ++p->count;
    }
  }

  // Removes address; false when it is no block start.
  bool erase(uintptr_t address) {
    if (address & 7) return false;
    Page* p = pageOf(address >> kPageShift);
    if (!p) return false;
    uint64_t& w = p->bits[word(address)];
    if (!(w & bit(address))) return false;
    w &= ~bit(address);
    if (--p->count == 0) removePage(static_cast<size_t>(p - slots_));
    if (recentMarks_ & markOf(address)) forgetRecent(address);
    erased_.store(erased_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    return true;
  }
  uint64_t erased() const { return erased_.load(std::memory_order_acquire); }
  // Counts a start that is no block start any more without having been in the bitmap (a later start of
  // a block whose first bytes were dropped), as erase counts one.
  void forget(uintptr_t address) {
    if (recentMarks_ & markOf(address)) forgetRecent(address);
    erased_.store(erased_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }

  // The four block starts that BlockSize answered last (0 for none), answered again without the lock:
  // each stays a block start until erase, which forgets it under the lock.
  bool recent(uintptr_t address) const {
    for (const std::atomic<uintptr_t>& seen : recent_)
      if (seen.load(std::memory_order_acquire) == address) return true;
    return false;
  }
  // Remembers a block start (under the lock), in place of the one remembered longest ago.
  void remember(uintptr_t address) {
    recent_[nextRecent_].store(address, std::memory_order_release);
    nextRecent_ = (nextRecent_ + 1) & 3;
    markRecent();
  }

 private:
  static constexpr int kPageShift = 12;
  // One bit of a 64-bit summary for each remembered start, so that erasing any other block mostly
  // skips the four comparisons.
  static uint64_t markOf(uintptr_t address) { return uint64_t{1} << ((address >> 3) & 63); }
  void markRecent() {
    recentMarks_ = 0;
    for (const std::atomic<uintptr_t>& seen : recent_) {
      uintptr_t address = seen.load(std::memory_order_relaxed);
      if (address) recentMarks_ |= markOf(address);
    }
  }
  [[gnu::noinline]] void forgetRecent(uintptr_t address) {
    for (std::atomic<uintptr_t>& seen : recent_)
      if (seen.load(std::memory_order_relaxed) == address) seen.store(0, std::memory_order_relaxed);
    markRecent();
  }
  struct Page {
    uintptr_t number = 0;  // 0: the slot is free (no block starts in the first page)
    uint32_t count = 0;
    uint64_t bits[(size_t{1} << kPageShift) / 8 / 64] = {};
  };
  static size_t word(uintptr_t address) { return (address >> 9) & ((size_t{1} << (kPageShift - 9)) - 1); }
  static uint64_t bit(uintptr_t address) { return uint64_t{1} << ((address >> 3) & 63); }
  size_t capacity() const { return slots_ ? mask_ + 1 : 0; }
  size_t home(uintptr_t number) const {
    return static_cast<size_t>((number * 0x9E3779B97F4A7C15ull) >> 24) & mask_;
  }
  Page* pageOf(uintptr_t number) const {
    if (!slots_) return nullptr;
    if (slots_[last_].number == number) return &slots_[last_];
    for (size_t i = home(number);; i = (i + 1) & mask_) {
      if (slots_[i].number == number) {
        last_ = i;
        return &slots_[i];
      }
      if (slots_[i].number == 0) return nullptr;
    }
  }
  // Frees a slot, moving later pages of the run into the hole when their home does not lie after it.
  void removePage(size_t i) {
    for (size_t j = (i + 1) & mask_; slots_[j].number != 0; j = (j + 1) & mask_) {
      size_t h = home(slots_[j].number);
      bool movable = i <= j ? (h <= i || h > j) : (h <= i && h > j);
      if (movable) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = Page{};
    --used_;
    last_ = 0;
  }
  void grow() {
    size_t oldCapacity = capacity();
    Page* old = slots_;
    size_t newCapacity = oldCapacity ? oldCapacity * 2 : 1024;
    slots_ = static_cast<Page*>(std::calloc(newCapacity, sizeof(Page)));
    if (!slots_) MemoryManager::OutOfMemory();
    mask_ = newCapacity - 1;
    for (size_t k = 0; k < oldCapacity; ++k) {
      if (!old[k].number) continue;
      size_t i = home(old[k].number);
      while (slots_[i].number != 0) i = (i + 1) & mask_;
      slots_[i] = old[k];
    }
    last_ = 0;
    std::free(old);
  }

  std::atomic<uintptr_t> recent_[4] = {};
  uint64_t recentMarks_ = 0;  // markOf each nonzero entry of recent_, or'ed
  size_t nextRecent_ = 0;
  std::atomic<uint64_t> erased_{0};  // block starts erased so far
  Page* slots_ = nullptr;
  size_t mask_ = 0;
  size_t used_ = 0;
  mutable size_t last_ = 0;
};
// Set up before any code runs (constant initialisation) and never destroyed (nothing to destroy), so that
// blocks may be made and released at any time, during exit too, with no guard tested on each call.
constinit Registry gRegistry;
Registry& registry() { return gRegistry; }


// Block starts that follow dropped bytes (MemoryManager::DropFront), at any byte alignment: each names
// the block it lies in, whose header keeps the whole block's size and whose own start is out of the
// registry while a later start stands for it, and the size from the later start to the block's end.
// An open-addressed table (linear probing, deletion by shifting the run back) in untracked memory, kept
// at most half full; guarded by the registry's lock (empty() is read without it, as a hint).
class Slices {
 public:
  struct Entry {
    uintptr_t start = 0;  // 0: the slot is free
    uintptr_t block = 0;
    uint32_t size = 0;
  };

  bool empty() const { return count_.load(std::memory_order_relaxed) == 0; }
  const Entry* find(uintptr_t start) const {
    if (!slots_) return nullptr;
    for (size_t i = home(start);; i = (i + 1) & mask_) {
      if (slots_[i].start == start) return &slots_[i];
      if (slots_[i].start == 0) return nullptr;
    }
  }
  void insert(uintptr_t start, uintptr_t block, uint32_t size) {
    size_t used = count_.load(std::memory_order_relaxed);
    if ((used + 1) * 2 > capacity()) grow();
    size_t i = home(start);
    while (slots_[i].start != 0) i = (i + 1) & mask_;
    slots_[i] = Entry{start, block, size};
    count_.store(used + 1, std::memory_order_relaxed);
  }
  void erase(const Entry* e) {
    size_t i = static_cast<size_t>(e - slots_);
    for (size_t j = (i + 1) & mask_; slots_[j].start != 0; j = (j + 1) & mask_) {
      size_t h = home(slots_[j].start);
      bool movable = i <= j ? (h <= i || h > j) : (h <= i && h > j);
      if (movable) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = Entry{};
    count_.store(count_.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
  }

 private:
  size_t capacity() const { return slots_ ? mask_ + 1 : 0; }
  size_t home(uintptr_t start) const { return static_cast<size_t>((start * 0x9E3779B97F4A7C15ull) >> 32) & mask_; }
  void grow() {
    size_t oldCapacity = capacity();
    Entry* old = slots_;
    size_t newCapacity = oldCapacity ? oldCapacity * 2 : 64;
    slots_ = static_cast<Entry*>(std::calloc(newCapacity, sizeof(Entry)));
    if (!slots_) MemoryManager::OutOfMemory();
    mask_ = newCapacity - 1;
    for (size_t k = 0; k < oldCapacity; ++k) {
      if (!old[k].start) continue;
      size_t i = home(old[k].start);
      while (slots_[i].start != 0) i = (i + 1) & mask_;
      slots_[i] = old[k];
    }
    std::free(old);
  }

  Entry* slots_ = nullptr;
  size_t mask_ = 0;
  std::atomic<size_t> count_{0};
};
// Never destroyed: blocks may be released during exit too.
constinit Slices gSlices;

BlockHeader* headerOf(const void* p) {
  return reinterpret_cast<BlockHeader*>(static_cast<char*>(const_cast<void*>(p)) - MemoryManager::kHeaderSize);
}

bool isBlockStart(const void* p, uint32_t* size) {
  if (gRuns.holds(p)) {
    if (!Runs::startRun(p)) return false;
    if (size) *size = headerOf(p)->size & ~MemoryManager::kInteriorBit;
    return true;
  }
  Registry& r = registry();
  std::lock_guard<Registry> g(r);
  if (!r.find(reinterpret_cast<uintptr_t>(p))) return false;
  if (size) *size = headerOf(p)->size & ~MemoryManager::kInteriorBit;
  return true;
}

// An interior address: inside a tracked block, and the word before it names its distance from the start.
// Block starts are 8-byte aligned (malloc's alignment plus the header), so the nearest one below the
// address that could hold a marker lies among the aligned addresses of the marker's reach.
bool isInterior(const void* p) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  if (a < MemoryManager::kInteriorMaxOffset) return false;
  uintptr_t base = 0;
  uint32_t size = 0;
  // A block in a run holds the address in its slot (or just past its bytes, at its slot's end).
  if (gRuns.holds(p)) {
    base = Runs::slotStart(a - 1);
    if (base) size = headerOf(reinterpret_cast<const void*>(base))->size & ~MemoryManager::kInteriorBit;
  } else {
    Registry& r = registry();
    std::lock_guard<Registry> g(r);
    for (uintptr_t b = (a - 1) & ~uintptr_t{7}; b + MemoryManager::kInteriorMaxOffset > a; b -= 8) {
      if (r.find(b)) {
        base = b;
        size = headerOf(reinterpret_cast<const void*>(b))->size & ~MemoryManager::kInteriorBit;
        break;
      }
    }
  }
  if (!base || a - base > size) return false;
  uint32_t word;
  std::memcpy(&word, reinterpret_cast<const void*>(a - 4), 4);  // inside the block or its header
  if (!(word & MemoryManager::kInteriorBit)) return false;
  uint32_t offset = word & ~MemoryManager::kInteriorBit;
  return offset < MemoryManager::kInteriorMaxOffset && a - offset == base;
}

// Called under the registry's lock, or by the small blocks' one thread, which orders every writer of
// the total: plain stores, atomic only for readers.
inline void bump(std::atomic<int64_t>& total, int64_t by) {
  total.store(total.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
}
inline void addTotals(int64_t bytes, int64_t blocks) {
  bump(gBytesInUse, bytes);
  bump(gBlocks, blocks);
}

// Gives back the live block start p of run r, of size bytes: at once by the runs' owner, else queued for it
// (under the registry's lock, which guards the queue). counted: whether it counts as forgotten here.
void releaseInRun(char* p, Run* r, uint32_t size, bool counted) {
  if (gRuns.owned()) {
    gRuns.give(p, r, size);
    if (counted) gRuns.forget();
    return;
  }
  Registry& reg = registry();
  std::unique_lock<Registry> g(reg, std::defer_lock);
  if (counted) g.lock();
  gRuns.queue(p);
  addTotals(-static_cast<int64_t>(size), -1);
  if (counted) reg.forget(reinterpret_cast<uintptr_t>(p));
}

// The owner hands back the blocks other threads released, each counted back into the runs' totals.
[[gnu::noinline]] void giveQueued() {
  char* q;
  {
    std::lock_guard<Registry> g(registry());
    q = gRuns.takeQueued();
    for (char* p = q; p; p = *reinterpret_cast<char**>(p)) addTotals(headerOf(p)->size & ~MemoryManager::kInteriorBit, 1);
  }
  while (q) {
    char* next = *reinterpret_cast<char**>(q);
    gRuns.giveQueued(q);
    q = next;
  }
}

// A block from the runs when the class's current run is full; null when no run can be had.
[[gnu::noinline]] char* takeFromNextRun(size_t size) {
  if (gRuns.anyQueued()) {
    giveQueued();
    if (char* p = gRuns.take(size)) return p;
  }
  return gRuns.refill(size) ? gRuns.take(size) : nullptr;
}

// The size from a later start of a block (see Slices) to the block's end, 0 for no such start; called
// under the registry's lock.
uint32_t sliceSizeLocked(const void* p) {
  if (gSlices.empty()) return 0;
  const Slices::Entry* e = gSlices.find(reinterpret_cast<uintptr_t>(p));
  return e ? e->size : 0;
}

uint32_t sliceSize(const void* p) {
  if (gSlices.empty()) return 0;
  std::lock_guard<Registry> g(registry());
  return sliceSizeLocked(p);
}

// Frees the whole block a later start lies in; false when p is no such start.
bool releaseSlice(void* p) {
  if (gSlices.empty()) return false;
  Registry& r = registry();
  std::lock_guard<Registry> g(r);
  const Slices::Entry* e = gSlices.find(reinterpret_cast<uintptr_t>(p));
  if (!e) return false;
  void* block = reinterpret_cast<void*>(e->block);
  gSlices.erase(e);
  r.forget(reinterpret_cast<uintptr_t>(p));
  uint32_t size = headerOf(block)->size & ~MemoryManager::kInteriorBit;
  if (gRuns.holds(block)) {
    // A block in a run reads as its start again and goes back as one.
    headerOf(block)->magicB = MemoryManager::kMagicB;
    auto* run = reinterpret_cast<Run*>(reinterpret_cast<uintptr_t>(block) & ~(MemoryManagerRuns::kRunBytes - 1));
    releaseInRun(static_cast<char*>(block), run, size, false);
    return true;
  }
  addTotals(-static_cast<int64_t>(size), -1);
  std::free(headerOf(block));
  return true;
}

// A later start grown past its size moves, with its bytes, into a block of its own.
bool resizeSlice(void** pp, uint32_t oldSize, size_t newSize, const char* file, int line) {
  if (oldSize >= newSize) return true;
  auto* grown = static_cast<char*>(MemoryManager::TryAllocate(newSize, file, line, false));
  if (!grown) return false;
  std::memcpy(grown, *pp, oldSize);
  std::memset(grown + oldSize, 0, newSize - oldSize);
  MemoryManager::Release(*pp);
  *pp = grown;
  return true;
}

// A block in a run grown to newSize bytes: in place within its slot's room, else moved into a new block.
bool resizeInRun(void** pp, uint32_t oldSize, size_t newSize, const char* file, int line) {
  char* p = static_cast<char*>(*pp);
  Run* r = Runs::startRun(p);
  if (newSize <= Runs::roomOf(r)) {
    MemoryManagerRuns::Unpoison(p + oldSize, newSize - oldSize);
    std::memset(p + oldSize, 0, newSize - oldSize);
    headerOf(p)->size = static_cast<uint32_t>(newSize);
    headerOf(p)->zero = 0;
    if (gRuns.owned()) {
      gRuns.grew(oldSize, static_cast<uint32_t>(newSize));
    } else {
      std::lock_guard<Registry> g(registry());
      addTotals(static_cast<int64_t>(newSize - oldSize), 0);
    }
    return true;
  }
  auto* grown = static_cast<char*>(MemoryManager::TryAllocate(newSize, file, line, false));
  if (!grown) return false;
  std::memcpy(grown, p, oldSize);
  std::memset(grown + oldSize, 0, newSize - oldSize);
  MemoryManager::Release(p);
  *pp = grown;
  return true;
}

// Small blocks by size, in steps of 8 bytes: each size carves blocks from slabs of its own and keeps
// released ones on a free list threaded through them. Slabs are never given back (the blocks are reused
// by the next records of the same size). A size's first slabs stay below malloc's mapping threshold,
// inside the heap; a size with many records takes its later ones as whole huge pages (hugeSlab).
// When every block of a size is back (a room's instances all gone), its free list is dropped and the
// slabs are carved again from the first, so the next records lie one after another in memory instead
// of in the order the last ones were released.
// Like the records it holds, the pool belongs to the main thread (or to a thread the main thread waits
// for, as the debugger's while a modal dialog is up): it takes no lock, as a locked exchange for every
// block would stall on the stores into the block made just before.
// The state the common paths touch is MemoryManager::SmallClass (inlined into callers of a known size);
// the slabs behind each size are kept here.
// A block of whole huge pages, aligned to them, outside the heap and never given back; null when the
// system has no room. A system that backs every aligned region with huge pages does so here without
// being asked; asking (MADV_HUGEPAGE) would make a first touch wait while the kernel compacts memory
// for the page, a stall in the middle of a frame on a machine whose memory is fragmented.
char* hugeSlab(size_t bytes) {
  constexpr size_t kHugePage = size_t{2} << 20;
  void* mapped = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto start = reinterpret_cast<uintptr_t>(mapped);
  uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  if (size_t after = start + bytes + kHugePage - (aligned + bytes)) munmap(reinterpret_cast<void*>(aligned + bytes), after);
  return reinterpret_cast<char*>(aligned);
}

class SmallBlocks {
 public:

  void* take(size_t size) {
    if (void* p = MemoryManager::TakeSmallQuick(size)) return p;
    size_t stride = MemoryManager::SmallStrideOf(size);
    MemoryManager::SmallClass& c = MemoryManager::SmallClasses()[stride / 8 - 1];
    nextSlab(c, slabs_[stride / 8 - 1], stride);
    void* p = c.carve;
    c.carve += stride;
    ++c.live;
    c.bytes += size;
    return p;
  }

  void give(void* p, size_t size) {
    MemoryManager::SmallClass& c = MemoryManager::SmallClasses()[MemoryManager::SmallStrideOf(size) / 8 - 1];
    auto* f = static_cast<MemoryManager::SmallClass::FreeBlock*>(p);
    f->next = c.free;
    c.free = f;
    c.bytes -= size;
    if (--c.live == 0) rewind(c);
  }

  // Every block of the class is free: carving starts again at the first slab.
  void rewind(MemoryManager::SmallClass& c) {
    c.free = nullptr;
    c.carve = c.carveEnd = nullptr;
    slabs_[&c - MemoryManager::SmallClasses()].next = 0;
  }

  // Bytes and blocks the pool has handed out and not yet taken back.
  static void totals(int64_t* bytes, int64_t* blocks) {
    *bytes = *blocks = 0;
    for (size_t i = 0; i < MemoryManager::kSmallLimit / 8; ++i) {
      *bytes += static_cast<int64_t>(MemoryManager::SmallClasses()[i].bytes);
      *blocks += static_cast<int64_t>(MemoryManager::SmallClasses()[i].live);
    }
  }

 private:
  struct Slabs {
    char** slabs = nullptr;  // in the order they were made (untracked memory)
    size_t count = 0;
    size_t capacity = 0;
    size_t next = 0;  // the slab carved after the current one
  };
  static constexpr size_t kSlabBytes = 96 * 1024;
  static constexpr size_t kSlabAlign = 64;
  // A size that has made this many slabs holds many records, which lookups reach at random: its later
  // slabs are whole huge pages (kHugeSlabBytes, aligned), so that where the system backs them by huge
  // pages a few address translations cover them.
  static constexpr size_t kSmallSlabs = 16;
  static constexpr size_t kHugeSlabBytes = size_t{2} << 20;

  static size_t slabBytes(size_t stride, size_t index) {
    size_t whole = index < kSmallSlabs ? kSlabBytes : kHugeSlabBytes;
    return whole - whole % stride;
  }
  // A size that needs a second slab is being made in numbers (a wave of records), and a new slab is
  // carved from its start to its end: its pages are mapped in one call, instead of one fault at a time
  // as the carving first reaches each. A size's first slab is left to fault page by page, so that the
  // many sizes made only a few times keep their untouched pages free. Pages already mapped (heap memory
  // freed before) cost the call little; a kernel without the call changes nothing.
  static void populate(char* slab, size_t bytes) {
    auto from = (reinterpret_cast<uintptr_t>(slab) + kPageBytes - 1) & ~(kPageBytes - 1);
    auto to = (reinterpret_cast<uintptr_t>(slab) + bytes) & ~(kPageBytes - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
  }
  static constexpr uintptr_t kPageBytes = 4096;
  // Moves the carving on to the next slab, making one when every slab has been carved.
  static void nextSlab(MemoryManager::SmallClass& c, Slabs& s, size_t stride) {
    size_t bytes = slabBytes(stride, s.next);
    if (s.next == s.count) {
      if (s.count == s.capacity) {
        size_t capacity = s.capacity ? s.capacity * 2 : 16;
        auto* grown = static_cast<char**>(std::realloc(s.slabs, capacity * sizeof(char*)));
        if (!grown) MemoryManager::OutOfMemory();
        s.slabs = grown;
        s.capacity = capacity;
      }
      // On a cache line, so that a record's place within its lines follows from its size alone.
      char* slab = s.count < kSmallSlabs ? static_cast<char*>(std::aligned_alloc(kSlabAlign, kSlabBytes))
                                         : hugeSlab(kHugeSlabBytes);
      if (!slab) MemoryManager::OutOfMemory();
      if (s.count > 0) populate(slab, s.count < kSmallSlabs ? kSlabBytes : kHugeSlabBytes);
      s.slabs[s.count++] = slab;
    }
    c.carve = s.slabs[s.next++];
    c.carveEnd = c.carve + bytes;
  }

  Slabs slabs_[MemoryManager::kSmallLimit / 8];
};
// Set up before any code runs (constant initialisation) and never destroyed (nothing to destroy), so
// blocks may be made and released at any time, during exit too; no guard is tested on each call.
constinit SmallBlocks gSmallBlocksPool;
[[maybe_unused]] SmallBlocks& smallBlocks() { return gSmallBlocksPool; }

void newHandler() { MemoryManager::OutOfMemory(); }

struct LoadTimeInit {
  LoadTimeInit() {
    MemoryManager::Init();
    MemoryManager::Startup();
  }
} gLoadTimeInit;

}  // namespace

namespace MemoryManager {

constinit SmallClass gSmallClassTable[kSmallLimit / 8];

void Init() {
  if (gInitialised) return;
  gInitialised = true;
  gRuns.own();
  std::set_new_handler(newHandler);
}

void Startup() {}

namespace {

// A tracked block from malloc, in the registry; null when malloc gives none.
char* allocateFromMalloc(size_t size, bool clear) {
  // A cleared block comes from calloc, which passes over the pages the system gives already zeroed (a new
  // grid's cells, a large list's slots) instead of writing every byte again.
  void* raw = MemoryManagerKept::Take(size + kHeaderSize);
  if (raw && clear) std::memset(static_cast<char*>(raw) + kHeaderSize, 0, size);
  if (!raw) raw = clear ? std::calloc(1, size + kHeaderSize) : std::malloc(size + kHeaderSize);
  if (!raw) return nullptr;
  BlockHeader* h = static_cast<BlockHeader*>(raw);
  h->size = static_cast<uint32_t>(size);
  h->magicA = kMagicA;
  h->magicB = kMagicB;
  h->zero = 0;
  char* user = static_cast<char*>(raw) + kHeaderSize;
  {
    Registry& r = registry();
    std::lock_guard<Registry> g(r);
    r.insert(reinterpret_cast<uintptr_t>(user));
    addTotals(static_cast<int64_t>(size), 1);
  }
  return user;
}

// TryAllocate past the current runs: the next run of the class for a small block of the owner, else malloc.
[[gnu::noinline]] void* tryAllocateElsewhere(size_t size, bool clear) {
  if (size - 1 < MemoryManagerRuns::kRunLimit && gRuns.owned()) {
    if (char* user = takeFromNextRun(size)) return clear ? std::memset(user, 0, size) : user;
  }
  if (size == 0 || size > kMaxBlockSize) return nullptr;
  return allocateFromMalloc(size, clear);
}

// Allocate past the current runs: as tryAllocateElsewhere, but where it gives none the program ends.
[[gnu::noinline]] void* allocateElsewhere(size_t size, bool clear) {
  if (size == 0) return nullptr;
  void* user = tryAllocateElsewhere(size, clear);
  if (!user) OutOfMemory();
  return user;
}

}  // namespace

void* Allocate(size_t size, const char*, int, bool clear) {
  if (size - 1 < MemoryManagerRuns::kRunLimit && gRuns.owned()) {
    if (char* user = gRuns.take(size)) return clear ? std::memset(user, 0, size) : user;
  }
  return allocateElsewhere(size, clear);
}

void* TryAllocate(size_t size, const char*, int, bool clear) {
  if (size - 1 < MemoryManagerRuns::kRunLimit && gRuns.owned()) {
    if (char* user = gRuns.take(size)) return clear ? std::memset(user, 0, size) : user;
  }
  return tryAllocateElsewhere(size, clear);
}

namespace {

// Release of anything but a live block start in a run made by its owner.
[[gnu::noinline]] void releaseElsewhere(void* p) {
  if (gRuns.holds(p)) {
    // Ours: a live start goes back (queued); a later start of a block is freed with it; anything else
    // (an interior address) stays.
    if (Run* r = Runs::startRun(p)) {
      releaseInRun(static_cast<char*>(p), r, headerOf(p)->size & ~kInteriorBit, true);
      return;
    }
    releaseSlice(p);
    return;
  }
  {
    Registry& r = registry();
    std::lock_guard<Registry> g(r);
    if (r.erase(reinterpret_cast<uintptr_t>(p))) {
      size_t size = headerOf(p)->size & ~kInteriorBit;
      addTotals(-static_cast<int64_t>(size), -1);
      if (!MemoryManagerKept::Keep(headerOf(p), size + kHeaderSize)) std::free(headerOf(p));
      return;
    }
  }
  if (releaseSlice(p)) return;
  if (isInterior(p)) return;
  std::free(p);
}

}  // namespace

void Release(void* p) {
  if (!p) return;
  if (gRuns.holds(p) && gRuns.owned()) {
    if (Run* r = Runs::startRun(p)) {
      gRuns.give(static_cast<char*>(p), r, headerOf(p)->size & ~kInteriorBit);
      gRuns.forget();
      return;
    }
  }
  releaseElsewhere(p);
}

bool IsTracked(const void* p) {
  if (!p) return false;
  return isBlockStart(p, nullptr) || sliceSize(p) != 0 || isInterior(p);
}

void* Resize(void* p, size_t newSize, const char* file, int line) {
  if (!p) return Allocate(newSize, file, line, true);
  if (!TryResizeRef(&p, newSize, file, line)) OutOfMemory();
  return p;
}

void* ResizeRef(void** pp, size_t newSize, const char* file, int line) {
  *pp = Resize(*pp, newSize, file, line);
  return *pp;
}

bool TryResizeRef(void** pp, size_t newSize, const char* file, int line) {
  void* p = *pp;
  if (!p) {
    *pp = TryAllocate(newSize, file, line, true);
    return *pp || newSize == 0;
  }
  uint32_t oldSize = 0;
  if (!isBlockStart(p, &oldSize)) {
    if (uint32_t sliced = sliceSize(p)) return resizeSlice(pp, sliced, newSize, file, line);
    std::fprintf(stderr, "MemoryManager::Resize of an untracked address (%s:%d)\n", file ? file : "?", line);
    std::abort();
  }
  if (oldSize >= newSize) return true;
  if (newSize > kMaxBlockSize) return false;
  if (gRuns.holds(p)) return resizeInRun(pp, oldSize, newSize, file, line);
  // The block grows where it lies when it can (a large block is remapped, not copied); the registry
  // forgets the old address first, as the block may move, and takes it back when it cannot grow.
  Registry& r = registry();
  {
    std::lock_guard<Registry> g(r);
    r.erase(reinterpret_cast<uintptr_t>(p));
  }
  void* raw = std::realloc(headerOf(p), newSize + kHeaderSize);
  if (!raw) {
    std::lock_guard<Registry> g(r);
    r.insert(reinterpret_cast<uintptr_t>(p));
    return false;
  }
  // A grown block reads as fresh: its size, and the spare word cleared as a new block's is.
  static_cast<BlockHeader*>(raw)->size = static_cast<uint32_t>(newSize);
  static_cast<BlockHeader*>(raw)->zero = 0;
  char* user = static_cast<char*>(raw) + kHeaderSize;
  std::memset(user + oldSize, 0, newSize - oldSize);
  {
    std::lock_guard<Registry> g(r);
    r.insert(reinterpret_cast<uintptr_t>(user));
    addTotals(static_cast<int64_t>(newSize - oldSize), 0);
  }
  *pp = user;
  return true;
}

uint64_t ForgottenBlocks() { return registry().erased() + gRuns.forgotten(); }

// Every change of a block outside the runs (a release, a move, a dropped front) is counted by the registry;
// only blocks in the runs are counted apart.
uint64_t ForgottenBlocksAt(const void* p) {
  return gRuns.holds(p) ? registry().erased() + gRuns.forgotten() : registry().erased();
}

size_t KeptBlocks() {
  int64_t bytes, blocks, kept;
  gRuns.totals(&bytes, &blocks, &kept);
  return static_cast<size_t>(kept);
}

namespace {

// BlockSize of anything but a live block start in a run.
[[gnu::noinline]] uint32_t blockSizeElsewhere(const void* p) {
  if (gRuns.holds(p)) return sliceSize(p);
  Registry& r = registry();
  auto address = reinterpret_cast<uintptr_t>(p);
  if (r.recent(address)) return headerOf(p)->size & ~kInteriorBit;
  std::lock_guard<Registry> g(r);
  if (!r.find(address)) return sliceSizeLocked(p);
  r.remember(address);
  return headerOf(p)->size & ~kInteriorBit;
}

}  // namespace

uint32_t BlockSize(const void* p) {
  if (!p) return 0;
  if (gRuns.holds(p) && Runs::startRun(p)) return headerOf(p)->size & ~kInteriorBit;
  return blockSizeElsewhere(p);
}

bool HoldsOrGrows(void* p, size_t size) {
  // Null is never held by the runs.
  if (gRuns.holds(p)) {
    if (Run* r = Runs::startRun(p)) {
      uint32_t old = headerOf(p)->size & ~kInteriorBit;
      if (old >= size) return true;
      // Grown in its slot where the room holds it, by the owner of the runs: taken as Resize takes it,
      // without clearing what the caller writes.
      if (size > Runs::roomOf(r) || !gRuns.owned()) return false;
      MemoryManagerRuns::Unpoison(static_cast<char*>(p) + old, size - old);
      headerOf(p)->size = static_cast<uint32_t>(size);
      gRuns.grew(old, static_cast<uint32_t>(size));
      return true;
    }
  }
  return p && blockSizeElsewhere(p) >= size;
}

char* DropFront(char* p, size_t dropped, size_t live) {
  if (!p || dropped == 0 || dropped >= live) return nullptr;
  Registry& r = registry();
  std::lock_guard<Registry> g(r);
  auto at = reinterpret_cast<uintptr_t>(p);
  uintptr_t block;
  size_t size;  // from p to the block's end
  bool inRun = gRuns.holds(p);
  if (inRun && Runs::startRun(p)) {
    // A start in a run stops reading as one while a later start stands for it.
    block = at;
    size = headerOf(p)->size & ~kInteriorBit;
    headerOf(p)->magicB = 0;
    r.forget(at);
  } else if (!inRun && r.find(at)) {
    block = at;
    size = headerOf(p)->size & ~kInteriorBit;
    r.erase(at);
  } else if (const Slices::Entry* e = gSlices.empty() ? nullptr : gSlices.find(at)) {
    block = e->block;
    size = e->size;
    gSlices.erase(e);
    r.forget(at);
  } else {
    return nullptr;
  }
  if (live > size) live = size;
  if (dropped >= live) dropped = live - 1;
  char* start = p + dropped;
  size_t rest = live - dropped;
  auto* own = reinterpret_cast<char*>(block);
  if (static_cast<size_t>(start - own) > rest) {
    // The dropped room outgrew the rest: the rest goes back to the block's start, its record cleared.
    std::memmove(own, start, rest);
    headerOf(own)->zero = 0;
    if (inRun) headerOf(own)->magicB = kMagicB;
    else r.insert(block);
    return own;
  }
  gSlices.insert(reinterpret_cast<uintptr_t>(start), block, static_cast<uint32_t>(size - dropped));
  uint32_t zero = 0;
  std::memcpy(start - 4, &zero, 4);
  return start;
}

namespace {

// Sizes outside the pool, and blocks that need a new slab.
[[gnu::noinline]] void* allocateSmallSlowly(size_t size, bool clear) {
  if (size == 0 || size > kSmallLimit) return Allocate(size, nullptr, 0, clear);
#ifdef KESTRUN_SMALL_BLOCKS_EACH_ALONE
  void* p = std::malloc(size);
  if (!p) OutOfMemory();
  gSmallBytes.fetch_add(static_cast<int64_t>(size));
  gSmallBlocks.fetch_add(1);
#else
  void* p = smallBlocks().take(size);
#endif
  return clear ? std::memset(p, 0, size) : p;
}

}  // namespace

void* AllocateSmall(size_t size, bool clear) {
#ifndef KESTRUN_SMALL_BLOCKS_EACH_ALONE
  if (size - 1 < kSmallLimit) {
    if (void* p = TakeSmallQuick(size)) return clear ? std::memset(p, 0, size) : p;
  }
#endif
  return allocateSmallSlowly(size, clear);
}

void ReleaseSmall(void* p, size_t size) {
  if (!p) return;
  if (size == 0 || size > kSmallLimit) {
    Release(p);
    return;
  }
#ifdef KESTRUN_SMALL_BLOCKS_EACH_ALONE
  gSmallBytes.fetch_sub(static_cast<int64_t>(size));
  gSmallBlocks.fetch_sub(1);
  std::free(p);
#else
  smallBlocks().give(p, size);
#endif
}

void SmallClassEmptied(SmallClass& c) {
#ifndef KESTRUN_SMALL_BLOCKS_EACH_ALONE
  smallBlocks().rewind(c);
#else
  (void)c;
#endif
}

void DumpStats(int, const char*) {}

void NextFrame() { MemoryManagerKept::Age(++gFrames); }

void MarkInterior(void* base, uint32_t offset) {
  if (offset < 4 || offset >= kInteriorMaxOffset) return;
  uint32_t word = kInteriorBit | offset;
  std::memcpy(static_cast<char*>(base) + offset - 4, &word, 4);
}

void OutOfMemory() {
  Dialogs_MessageBox("Out of Memory!", "Fatal Memory Error");
  std::_Exit(-1);
}

int64_t TotalBytes() {
  int64_t bytes = 0, blocks = 0, runBytes = 0, runBlocks = 0, kept = 0;
  SmallBlocks::totals(&bytes, &blocks);
  gRuns.totals(&runBytes, &runBlocks, &kept);
  return gBytesInUse.load() + gSmallBytes.load() + bytes + runBytes;
}
int64_t TotalBlocks() {
  int64_t bytes = 0, blocks = 0, runBytes = 0, runBlocks = 0, kept = 0;
  SmallBlocks::totals(&bytes, &blocks);
  gRuns.totals(&runBytes, &runBlocks, &kept);
  return gBlocks.load() + gSmallBlocks.load() + blocks + runBlocks;
}

}  // namespace MemoryManager
