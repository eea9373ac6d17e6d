// Tracking allocator. The block header layout is the program's; which addresses are ours is decided by a
// side registry instead of by reading the bytes before a pointer, so foreign pointers are never touched.
#include "Platform/MemoryManager.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "Files/Base/Console.h"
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

// The addresses of live tracked blocks, in a flat open-addressed set (linear probing, backward-shift
// removal): one word a block and no allocation of its own per block, so registering a block costs a
// hash and a probe. The sizes are in the blocks' headers. Blocks that carry interior marks are also kept
// in order by start address, so an interior address can be traced to its block; only those blocks are
// searched. Function-local so that it outlives every static object that may still release blocks at exit.
class BlockSet {
 public:
  bool Contains(uintptr_t a) const {
    if (!m_slots) return false;
    for (size_t i = slotOf(a);; i = (i + 1) & m_mask) {
      if (m_slots[i] == a) return true;
      if (m_slots[i] == 0) return false;
    }
  }
  void Add(uintptr_t a) {
    if ((m_used + 1) * 2 > m_mask + 1) grow();
    size_t i = slotOf(a);
    while (m_slots[i] != 0 && m_slots[i] != a) i = (i + 1) & m_mask;
    if (m_slots[i] == 0) ++m_used;
    m_slots[i] = a;
  }
  // False when the address is not in the set.
  bool Remove(uintptr_t a) {
    if (!m_slots) return false;
    size_t hole = slotOf(a);
    while (m_slots[hole] != a) {
      if (m_slots[hole] == 0) return false;
      hole = (hole + 1) & m_mask;
    }
    m_slots[hole] = 0;
    --m_used;
    for (size_t i = (hole + 1) & m_mask; m_slots[i] != 0; i = (i + 1) & m_mask) {
      size_t home = slotOf(m_slots[i]);
      // An entry stays when its home slot lies in the cyclic range (hole, i].
      bool stays = hole < i ? (home > hole && home <= i) : (home > hole || home <= i);
      if (stays) continue;
      m_slots[hole] = m_slots[i];
      m_slots[i] = 0;
      hole = i;
    }
    return true;
  }

 private:
  size_t slotOf(uintptr_t a) const {
    return static_cast<size_t>(((static_cast<uint64_t>(a) >> 4) * 0x9E3779B97F4A7C15ull) >> m_shift);
  }
  void grow() {
    size_t oldSize = m_slots ? m_mask + 1 : 0;
    uintptr_t* old = m_slots;
    size_t size = oldSize ? oldSize * 2 : 4096;
    m_slots = static_cast<uintptr_t*>(std::calloc(size, sizeof(uintptr_t)));
    if (!m_slots) MemoryManager::OutOfMemory();
    m_mask = size - 1;
    m_shift = 64;
    for (size_t n = size; n > 1; n >>= 1) --m_shift;
    m_used = 0;
    for (size_t i = 0; i < oldSize; ++i)
      if (old[i]) Add(old[i]);
    std::free(old);
  }

  uintptr_t* m_slots = nullptr;
  size_t m_mask = 0;
  size_t m_used = 0;
  int m_shift = 64;
};

struct Registry {
  std::mutex lock;
  BlockSet blocks;
  std::map<uintptr_t, uint32_t> interiorBlocks;  // start -> size of the blocks with interior marks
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
  std::lock_guard<std::mutex> g(r.lock);
  if (!r.blocks.Contains(reinterpret_cast<uintptr_t>(p))) return false;
  if (size) *size = headerOf(p)->size & ~MemoryManager::kInteriorBit;
  return true;
}

// An interior address: inside a block with interior marks, and the word before it names its distance
// from the start.
bool isInterior(const void* p) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.interiorBlocks.upper_bound(a);
  if (it == r.interiorBlocks.begin()) return false;
  --it;
  uintptr_t base = it->first;
  if (a <= base || a - base > it->second) return false;
  uint32_t word;
  std::memcpy(&word, reinterpret_cast<const void*>(a - 4), 4);  // inside the block or its header
  if (!(word & MemoryManager::kInteriorBit)) return false;
  uint32_t offset = word & ~MemoryManager::kInteriorBit;
  return offset < MemoryManager::kInteriorMaxOffset && a - offset == base;
}

void addTotals(int32_t bytes, int32_t blocks) {
  gBytesInUse += bytes;
  gBytesTotal2 += bytes;
  gBytesTotal3 += bytes;
  gBlocks += blocks;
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
    std::lock_guard<std::mutex> g(r.lock);
    r.blocks.Add(reinterpret_cast<uintptr_t>(user));
  }
  addTotals(static_cast<int32_t>(size), 1);
  return user;
}

void Release(void* p) {
  if (!p) return;
  uint32_t size = 0;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (r.blocks.Remove(a)) {
      size = headerOf(p)->size & ~kInteriorBit;
      if (!r.interiorBlocks.empty()) r.interiorBlocks.erase(a);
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
  void* q = Allocate(newSize, file, line, true);
  std::memcpy(q, p, oldSize);
  Release(p);
  return q;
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
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  uintptr_t a = reinterpret_cast<uintptr_t>(base);
  if (r.blocks.Contains(a)) r.interiorBlocks[a] = headerOf(base)->size & ~kInteriorBit;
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
