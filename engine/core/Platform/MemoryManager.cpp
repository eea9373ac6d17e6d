// Tracking allocator. The block header layout is the program's; which addresses are ours is decided by a
// side registry instead of by reading the bytes before a pointer, so foreign pointers are never touched.
#include "engine/core/Platform/MemoryManager.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "engine/core/Base/Console.h"
#include "Host/Dialogs/Dialogs.h"

namespace {

struct BlockHeader {
  uint32_t size;
  uint32_t magicA;
  uint32_t magicB;
  uint32_t zero;
};
static_assert(sizeof(BlockHeader) == MemoryManager::kHeaderSize);

std::atomic<int32_t> gBytesInUse{0};
std::atomic<int32_t> gBytesTotal2{0};
std::atomic<int32_t> gBytesTotal3{0};
std::atomic<int32_t> gBlocks{0};
std::atomic<int32_t> gFrames{0};
bool gInitialised = false;

// Caller addresses of live tracked blocks and their sizes: an open-addressed table (linear probing,
// deletion by shifting the run back, so no tombstones) kept at most half full, held in untracked memory.
// Function-local so that it outlives every static object that may still release blocks at exit.
class Registry {
 public:
  // A short spin lock: every tracked allocation takes it, and holders never block inside it.
  void lock() {
    while (busy_.exchange(true, std::memory_order_acquire))
      while (busy_.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
  void unlock() { busy_.store(false, std::memory_order_release); }

  // The size of the block starting at address, or false.
  bool find(uintptr_t address, uint32_t* size) const {
    if (!slots_) return false;
    for (size_t i = home(address);; i = (i + 1) & mask_) {
      if (slots_[i].address == address) {
        if (size) *size = slots_[i].size;
        return true;
      }
      if (slots_[i].address == 0) return false;
    }
  }

  void insert(uintptr_t address, uint32_t size) {
    if ((used_ + 1) * 2 > capacity()) grow();
    size_t i = home(address);
    while (slots_[i].address != 0 && slots_[i].address != address) i = (i + 1) & mask_;
    if (slots_[i].address == 0) ++used_;
    slots_[i] = Slot{address, size};
  }

  // Removes address; its size in *size. False when it is no block start.
  bool erase(uintptr_t address, uint32_t* size) {
    if (!slots_) return false;
    size_t i = home(address);
    while (slots_[i].address != address) {
      if (slots_[i].address == 0) return false;
      i = (i + 1) & mask_;
    }
    *size = slots_[i].size;
    // Moves later entries of the run into the hole when their home does not lie after it.
    for (size_t j = (i + 1) & mask_; slots_[j].address != 0; j = (j + 1) & mask_) {
      size_t h = home(slots_[j].address);
      bool movable = i <= j ? (h <= i || h > j) : (h <= i && h > j);
      if (movable) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = Slot{};
    --used_;
    return true;
  }

 private:
  struct Slot {
    uintptr_t address = 0;
    uint32_t size = 0;
  };
  size_t capacity() const { return slots_ ? mask_ + 1 : 0; }
  size_t home(uintptr_t address) const {
    return static_cast<size_t>(((address >> 3) * 0x9E3779B97F4A7C15ull) >> 20) & mask_;
  }
  void grow() {
    size_t oldCapacity = capacity();
    Slot* old = slots_;
    size_t newCapacity = oldCapacity ? oldCapacity * 2 : 4096;
    slots_ = static_cast<Slot*>(std::calloc(newCapacity, sizeof(Slot)));
    if (!slots_) MemoryManager::OutOfMemory();
    mask_ = newCapacity - 1;
    used_ = 0;
    for (size_t k = 0; k < oldCapacity; ++k)
      if (old[k].address) insert(old[k].address, old[k].size);
    std::free(old);
  }

  std::atomic<bool> busy_{false};
  Slot* slots_ = nullptr;
  size_t mask_ = 0;
  size_t used_ = 0;
};
Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: blocks may be released during exit
  return *r;
}

BlockHeader* headerOf(const void* p) {
  return reinterpret_cast<BlockHeader*>(static_cast<char*>(const_cast<void*>(p)) - MemoryManager::kHeaderSize);
}

bool isBlockStart(const void* p, uint32_t* size) {
  Registry& r = registry();
  std::lock_guard<Registry> g(r);
  return r.find(reinterpret_cast<uintptr_t>(p), size);
}

// An interior address: inside a tracked block, and the word before it names its distance from the start.
// Block starts are 8-byte aligned (malloc's alignment plus the header), so the nearest one below the
// address that could hold a marker lies among the aligned addresses of the marker's reach.
bool isInterior(const void* p) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  if (a < MemoryManager::kInteriorMaxOffset) return false;
  Registry& r = registry();
  std::lock_guard<Registry> g(r);
  uintptr_t base = 0;
  uint32_t size = 0;
  for (uintptr_t b = (a - 1) & ~uintptr_t{7}; b + MemoryManager::kInteriorMaxOffset > a; b -= 8) {
    if (r.find(b, &size)) {
      base = b;
      break;
    }
  }
  if (!base || a - base > size) return false;
  uint32_t word;
  std::memcpy(&word, reinterpret_cast<const void*>(a - 4), 4);  // inside the block or its header
  if (!(word & MemoryManager::kInteriorBit)) return false;
  uint32_t offset = word & ~MemoryManager::kInteriorBit;
  return offset < MemoryManager::kInteriorMaxOffset && a - offset == base;
}

// Called under the registry's lock, which orders every writer: plain stores, atomic only for readers.
void bump(std::atomic<int32_t>& total, int32_t by) {
  total.store(total.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
}
void addTotals(int32_t bytes, int32_t blocks) {
  bump(gBytesInUse, bytes);
  bump(gBytesTotal2, bytes);
  bump(gBytesTotal3, bytes);
  bump(gBlocks, blocks);
}

void newHandler() { MemoryManager::OutOfMemory(); }

struct LoadTimeInit {
  LoadTimeInit() {
    MemoryManager::Init();
    MemoryManager::Startup();
  }
} gLoadTimeInit;

}  // namespace

namespace MemoryManager {

void Init() {
  if (gInitialised) return;
  gInitialised = true;
  std::set_new_handler(newHandler);
}

void Startup() {}

void* Allocate(size_t size, const char*, int, bool clear) {
  if (size == 0) return nullptr;
  if (size > 0x7FFFFFFFu - kHeaderSize) OutOfMemory();
  void* raw = std::malloc(size + kHeaderSize);
  if (!raw) OutOfMemory();
  BlockHeader* h = static_cast<BlockHeader*>(raw);
  h->size = static_cast<uint32_t>(size);
  h->magicA = kMagicA;
  h->magicB = kMagicB;
  h->zero = 0;
  char* user = static_cast<char*>(raw) + kHeaderSize;
  if (clear) std::memset(user, 0, size);
  {
    Registry& r = registry();
    std::lock_guard<Registry> g(r);
    r.insert(reinterpret_cast<uintptr_t>(user), static_cast<uint32_t>(size));
    addTotals(static_cast<int32_t>(size), 1);
  }
  return user;
}

void Release(void* p) {
  if (!p) return;
  uint32_t size = 0;
  {
    Registry& r = registry();
    std::lock_guard<Registry> g(r);
    if (r.erase(reinterpret_cast<uintptr_t>(p), &size)) {
      addTotals(-static_cast<int32_t>(size), -1);
      std::free(headerOf(p));
      return;
    }
  }
  if (isInterior(p)) return;
  std::free(p);
}

bool IsTracked(const void* p) {
  if (!p) return false;
  return isBlockStart(p, nullptr) || isInterior(p);
}

void* Resize(void* p, size_t newSize, const char* file, int line) {
  if (!p) return Allocate(newSize, file, line, true);
  uint32_t oldSize = 0;
  if (!isBlockStart(p, &oldSize)) {
    std::fprintf(stderr, "MemoryManager::Resize of an untracked address (%s:%d)\n", file ? file : "?", line);
    std::abort();
  }
  if (oldSize >= newSize) return p;
  if (newSize > 0x7FFFFFFFu - kHeaderSize) OutOfMemory();
  // The block grows where it lies when it can (a large block is remapped, not copied); the registry
  // forgets the old address first, as the block may move.
  Registry& r = registry();
  {
    std::lock_guard<Registry> g(r);
    r.erase(reinterpret_cast<uintptr_t>(p), &oldSize);
  }
  void* raw = std::realloc(headerOf(p), newSize + kHeaderSize);
  if (!raw) OutOfMemory();
  // A grown block reads as fresh: its size, and the spare word cleared as a new block's is.
  static_cast<BlockHeader*>(raw)->size = static_cast<uint32_t>(newSize);
  static_cast<BlockHeader*>(raw)->zero = 0;
  char* user = static_cast<char*>(raw) + kHeaderSize;
  std::memset(user + oldSize, 0, newSize - oldSize);
  {
    std::lock_guard<Registry> g(r);
    r.insert(reinterpret_cast<uintptr_t>(user), static_cast<uint32_t>(newSize));
    addTotals(static_cast<int32_t>(newSize - oldSize), 0);
  }
  (void)file;
  (void)line;
  return user;
}

void* ResizeRef(void** pp, size_t newSize, const char* file, int line) {
  *pp = Resize(*pp, newSize, file, line);
  return *pp;
}

uint32_t BlockSize(const void* p) {
  if (!p) return 0;
  uint32_t size = 0;
  if (isBlockStart(p, &size)) return headerOf(p)->size & ~kInteriorBit;
  return 0;
}

void DumpStats(int, const char*) {}

void NextFrame() { ++gFrames; }

void MarkInterior(void* base, uint32_t offset) {
  if (offset < 4 || offset >= kInteriorMaxOffset) return;
  uint32_t word = kInteriorBit | offset;
  std::memcpy(static_cast<char*>(base) + offset - 4, &word, 4);
}

void OutOfMemory() {
  Dialogs_MessageBox("Out of Memory!", "Fatal Memory Error");
  std::_Exit(-1);
}

int32_t TotalBytes() { return gBytesInUse.load(); }
int32_t TotalBlocks() { return gBlocks.load(); }
int32_t FrameCount() { return gFrames.load(); }

}  // namespace MemoryManager

void LogTotalMemory() {
  int32_t total = MemoryManager::TotalBytes();
  DebugConsole->Output("Total memory used = %d(0x%08lx) bytes\n", total, static_cast<unsigned long>(static_cast<uint32_t>(total)));
}
