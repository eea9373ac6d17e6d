// Freed large blocks kept for the next blocks of about their size. A block above the heap's mapping
// threshold is given pages of its own by the system, mapped and cleared one by one as they are first
// touched, and handed back when freed: code that makes and frees such a block again and again (a text
// encoded, a buffer decoded) would pay the system for every page every time.
#include <malloc.h>

#include <cstdlib>
#include <mutex>

#include "Host/Heap/Heap.h"
#include "engine/core/Platform/MemoryManager_Internal.h"

namespace {

constexpr size_t kKeptBlocks = 4;
// At most this much is kept in all, and a block is taken only for a size it exceeds by a quarter at most.
constexpr size_t kKeptBytes = size_t{256} << 20;

struct Kept {
  void* raw = nullptr;
  size_t bytes = 0;
  int32_t frame = 0;  // the frame it was kept in
};

// The kept blocks, under their own lock: blocks are made and freed on any thread.
struct KeptBlocks {
  std::mutex lock;
  Kept blocks[kKeptBlocks];
  size_t bytes = 0;
  int32_t frame = 0;
};

KeptBlocks& kept() {
  static KeptBlocks k;
  return k;
}

}  // namespace

namespace MemoryManagerKept {

void* Take(size_t bytes) {
  if (bytes < kHeapMappedBlockBytes) return nullptr;
  KeptBlocks& k = kept();
  std::lock_guard<std::mutex> g(k.lock);
  Kept* best = nullptr;
  for (Kept& b : k.blocks)
    if (b.raw && b.bytes >= bytes && b.bytes - bytes <= bytes / 4 && (!best || b.bytes < best->bytes)) best = &b;
  if (!best) return nullptr;
  void* raw = best->raw;
  k.bytes -= best->bytes;
  *best = Kept{};
  return raw;
}

bool Keep(void* raw, size_t asked) {
  if (asked < kHeapMappedBlockBytes) return false;
  size_t bytes = malloc_usable_size(raw);
  if (bytes > kKeptBytes) return false;
  KeptBlocks& k = kept();
  void* dropped[kKeptBlocks] = {};
  size_t drops = 0;
  {
    std::lock_guard<std::mutex> g(k.lock);
    // The block kept longest makes room, as often as it takes.
    for (;;) {
      Kept* room = nullptr;
      Kept* oldest = nullptr;
      for (Kept& b : k.blocks) {
        if (!b.raw) room = &b;
        else if (!oldest || b.frame < oldest->frame) oldest = &b;
      }
      if (room && k.bytes + bytes <= kKeptBytes) {
        *room = Kept{raw, bytes, k.frame};
        k.bytes += bytes;
        break;
      }
      dropped[drops++] = oldest->raw;
      k.bytes -= oldest->bytes;
      *oldest = Kept{};
    }
  }
  for (size_t i = 0; i < drops; ++i) std::free(dropped[i]);
  return true;
}

void Age(int32_t frame) {
  KeptBlocks& k = kept();
  void* dropped[kKeptBlocks] = {};
  size_t drops = 0;
  {
    std::lock_guard<std::mutex> g(k.lock);
    k.frame = frame;
    for (Kept& b : k.blocks) {
      if (!b.raw || frame - b.frame < 2) continue;
      dropped[drops++] = b.raw;
      k.bytes -= b.bytes;
      b = Kept{};
    }
  }
  for (size_t i = 0; i < drops; ++i) std::free(dropped[i]);
}

}  // namespace MemoryManagerKept
