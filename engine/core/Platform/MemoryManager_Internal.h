// Tracked blocks of up to kRunLimit bytes made by the thread that owns the runs (the one that loaded the
// program): slots of one size class carved from 64 KB runs of one reserved address range, so that telling
// such a block from a foreign address is one comparison, and taking or giving one back touches only its
// own header and its run's record. Every slot holds the block's 16-byte header before the caller's bytes.
// A slot is a live block start while its header's second and third words are the two marks: a released
// slot's header links it to the next released slot of its run, which clears the second mark.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/core/Platform/MemoryManager.h"

#if defined(KESTRUN_SMALL_BLOCKS_EACH_ALONE)
#include <sanitizer/asan_interface.h>
#endif

namespace MemoryManagerRuns {

struct BlockHeader {
  uint32_t size;
  uint32_t magicA;
  uint32_t magicB;
  uint32_t zero;
};
static_assert(sizeof(BlockHeader) == MemoryManager::kHeaderSize);

inline BlockHeader* HeaderOf(const void* p) {
  return reinterpret_cast<BlockHeader*>(static_cast<char*>(const_cast<void*>(p)) - MemoryManager::kHeaderSize);
}

inline constexpr size_t kRunLimit = 1024;       // the largest block kept in runs
inline constexpr size_t kRunBytes = 64 * 1024;  // a run's size and alignment
inline constexpr size_t kSlotsStart = 64;       // the run's record, then its slots
// The room of each class's slots (the header comes on top): multiples of 16, so every block start
// keeps malloc's 16-byte alignment.
inline constexpr uint32_t kRooms[] = {16, 32, 48, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640, 768, 896, 1024};
inline constexpr size_t kClasses = sizeof(kRooms) / sizeof(kRooms[0]);

struct FreeSlot {
  FreeSlot* next;  // over the size and the first mark: a user address never reads as the mark
};

struct Run {
  FreeSlot* free;      // released slots, the one released last first
  uint32_t carved;     // bytes of slots handed out at least once, from the first slot
  uint32_t end;        // bytes of slots the run holds
  uint32_t stride;     // room + header
  uint32_t live;       // blocks handed out and not released
  uint64_t startTest;  // ceil(2^64 / stride): n is a multiple of stride when n * startTest < startTest
  Run* next;           // in the class's list of runs with room, or in the list of unused runs
  Run* prev;
  uint16_t cls;
  uint8_t listed;      // 1 while in the class's list of runs with room
  uint8_t current;     // 1 while the class's current run
};
static_assert(sizeof(Run) <= kSlotsStart);

struct SizeClass {
  Run* current = nullptr;  // the run blocks are taken from
  Run* partial = nullptr;  // other runs with released slots
  int64_t held = 0;        // slots of the class's runs handed out at least once
};

// The class of a block size in 1..kRunLimit.
struct ClassTable {
  uint8_t of[kRunLimit / 16];
  constexpr ClassTable() : of() {
    size_t c = 0;
    for (size_t i = 0; i < kRunLimit / 16; ++i) {
      while (kRooms[c] < (i + 1) * 16) ++c;
      of[i] = static_cast<uint8_t>(c);
    }
  }
};
inline constexpr ClassTable kClassOf{};
inline size_t ClassOf(size_t size) { return kClassOf.of[(size - 1) >> 4]; }

inline void Poison([[maybe_unused]] const void* p, [[maybe_unused]] size_t n) {
#if defined(KESTRUN_SMALL_BLOCKS_EACH_ALONE)
  __asan_poison_memory_region(p, n);
#endif
}
inline void Unpoison([[maybe_unused]] const void* p, [[maybe_unused]] size_t n) {
#if defined(KESTRUN_SMALL_BLOCKS_EACH_ALONE)
  __asan_unpoison_memory_region(p, n);
#endif
}

// The runs and their classes. Only the owning thread takes and gives back slots; another thread's release
// of a block in a run is queued (under the caller's lock) and handed back by the owner later.
class Runs {
 public:
  // The calling thread's control block: one load, distinct for every live thread.
  static uintptr_t ThreadId() {
#if defined(__x86_64__)
    uintptr_t self;
    __asm__("mov %%fs:0, %0" : "=r"(self));
    return self;
#else
    return reinterpret_cast<uintptr_t>(__builtin_thread_pointer());
#endif
  }
  void own() { owner_ = ThreadId(); }
  bool owned() const { return owner_ == ThreadId(); }

  // Whether p lies in a run handed out (so that its run's record may be read).
  bool holds(const void* p) const {
    return reinterpret_cast<uintptr_t>(p) - base_ < used_.load(std::memory_order_acquire);
  }

  // The run of p when p is a live block start in a run, else null; p must be held.
  static Run* startRun(const void* p) {
    auto a = reinterpret_cast<uintptr_t>(p);
    Run* r = reinterpret_cast<Run*>(a & ~(kRunBytes - 1));
    uint64_t off = a - reinterpret_cast<uintptr_t>(r) - kSlotsStart - MemoryManager::kHeaderSize;
    if (off >= r->carved || off * r->startTest >= r->startTest) return nullptr;
    const BlockHeader* h = HeaderOf(p);
    if (h->magicA != MemoryManager::kMagicA || h->magicB != MemoryManager::kMagicB) return nullptr;
    return r;
  }

  // The caller's address of a fresh block of size bytes (1..kRunLimit) from the class's current run, for
  // the owner; null when that run is full (see refill). The header is written; the caller's bytes are as
  // they were left.
  char* take(size_t size) {
    SizeClass& c = classes_[ClassOf(size)];
    Run* r = c.current;
    char* slot;
    if (r && r->free) {
      slot = reinterpret_cast<char*>(r->free);
      r->free = r->free->next;
    } else if (r && r->carved < r->end) {
      slot = reinterpret_cast<char*>(r) + kSlotsStart + r->carved;
      r->carved += r->stride;
      ++c.held;
    } else {
      return nullptr;
    }
    ++r->live;
    ++live_;
    bytes_ += static_cast<int64_t>(size);
    Unpoison(slot, MemoryManager::kHeaderSize + size);
    auto* h = reinterpret_cast<BlockHeader*>(slot);
    h->size = static_cast<uint32_t>(size);
    h->magicA = MemoryManager::kMagicA;
    h->magicB = MemoryManager::kMagicB;
    h->zero = 0;
    return slot + MemoryManager::kHeaderSize;
  }
  // Gives the class of size bytes a current run with room; false when no run can be had.
  bool refill(size_t size) { return refill(classes_[ClassOf(size)]); }

  // Gives back the live block start p of run r, of size bytes, for the owner.
  void give(char* p, Run* r, uint32_t size) {
    auto* s = reinterpret_cast<FreeSlot*>(p - MemoryManager::kHeaderSize);
    s->next = r->free;
    r->free = s;
    --live_;
    bytes_ -= size;
    Poison(p, r->stride - MemoryManager::kHeaderSize);
    uint32_t live = --r->live;
    // The current run starts again from its first slot once it has handed out a few (a single block
    // made and released again keeps its slot anyway).
    if (r->current) {
      if (live == 0 && r->carved > kRewindAbove) settle(classes_[r->cls], r);
    } else if (live == 0 || !r->listed) {
      settle(classes_[r->cls], r);
    }
  }

  // A block of run r grown in place to newSize bytes (within its room), by the owner.
  void grew(uint32_t oldSize, uint32_t newSize) { bytes_ += static_cast<int64_t>(newSize) - oldSize; }

  static uint32_t roomOf(const Run* r) { return r->stride - static_cast<uint32_t>(MemoryManager::kHeaderSize); }

  // Queues the live block start p, released by a thread other than the owner: p no longer reads as a
  // block start. Called under the lock that guards the queue.
  void queue(char* p) {
    HeaderOf(p)->magicB = 0;
    *reinterpret_cast<char**>(p) = queued_.load(std::memory_order_relaxed);
    queued_.store(p, std::memory_order_relaxed);
  }
  // The queued blocks, taken off the queue (under the lock that guards it); linked through their first
  // bytes, each with its size in its header.
  char* takeQueued() {
    char* q = queued_.load(std::memory_order_relaxed);
    queued_.store(nullptr, std::memory_order_relaxed);
    return q;
  }
  // Counts a block start given back by the owner (see MemoryManager::ForgottenBlocks).
  void forget() { forgotten_.store(forgotten_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
  uint64_t forgotten() const { return forgotten_.load(std::memory_order_acquire); }
  bool anyQueued() const { return queued_.load(std::memory_order_relaxed) != nullptr; }
  // Gives back a queued block, for the owner.
  void giveQueued(char* p) { give(p, reinterpret_cast<Run*>(reinterpret_cast<uintptr_t>(p) & ~(kRunBytes - 1)), HeaderOf(p)->size & ~MemoryManager::kInteriorBit); }

  // The blocks held in runs and their sizes, summed; and released slots kept for the next blocks.
  void totals(int64_t* bytes, int64_t* blocks, int64_t* kept) const {
    *bytes = bytes_;
    *blocks = live_;
    *kept = -live_;
    for (const SizeClass& c : classes_) *kept += c.held;
  }

  // The live block start of a run whose slot holds the address a (anywhere in the slot), else 0.
  static uintptr_t slotStart(uintptr_t a) {
    Run* r = reinterpret_cast<Run*>(a & ~(kRunBytes - 1));
    uint64_t off = a - reinterpret_cast<uintptr_t>(r) - kSlotsStart;
    if (off >= r->carved) return 0;
    uintptr_t start = reinterpret_cast<uintptr_t>(r) + kSlotsStart + off / r->stride * r->stride + MemoryManager::kHeaderSize;
    return startRun(reinterpret_cast<const void*>(start)) ? start : 0;
  }

 private:
  bool refill(SizeClass& c);
  void settle(SizeClass& c, Run* r);
  Run* newRun();
  void retire(Run* r);

  static constexpr size_t kKeptRuns = 64;  // unused runs kept mapped; further ones give their pages back
  static constexpr uint32_t kRewindAbove = 4096;  // bytes of slots handed out before a run starts again

  uintptr_t base_ = 0;     // the reserved range (64 KB aligned)
  std::atomic<uintptr_t> used_{0};  // bytes of it handed out to runs, from base_
  size_t reserved_ = 0;    // bytes reserved
  size_t committed_ = 0;   // bytes made readable and writable, from base_
  bool failed_ = false;    // no range could be reserved
  uintptr_t owner_ = 0;
  Run* unused_ = nullptr;  // runs whose every block came back, linked by next
  size_t unusedCount_ = 0;
  // The two totals lie apart, so that each is updated by a plain add rather than one vector op for both.
  int64_t live_ = 0;  // blocks handed out and not released
  std::atomic<char*> queued_{nullptr};
  std::atomic<uint64_t> forgotten_{0};
  int64_t bytes_ = 0;  // the sizes of those blocks, summed
  SizeClass classes_[kClasses];
};

// Set up before any code runs and never destroyed, so blocks may be made and released at any time.
extern constinit Runs gRuns;

}  // namespace MemoryManagerRuns

// Freed blocks of the system's own pages, kept for reuse (MemoryManager_Kept.cpp): a block of at least
// kHeapMappedBlockBytes is mapped and cleared anew by the system on every first touch of its pages, so the
// last few freed are kept a frame or two for the next blocks of about their size.
namespace MemoryManagerKept {
// A kept block of at least `bytes` (and not much more), or null.
void* Take(size_t bytes);
// Keeps a freed block from malloc, of `asked` bytes asked for; false when it is to be freed.
bool Keep(void* raw, size_t asked);
// Frees the blocks that a whole frame has passed without taking.
void Age(int32_t frame);
}  // namespace MemoryManagerKept
