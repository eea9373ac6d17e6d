// The runs behind small tracked blocks: their reserved range, each class's runs with room, and the runs
// whose blocks all came back (kept for any class; past a few, their pages go back to the system).
#include <sys/mman.h>

#include <cstring>

#include "engine/core/Platform/MemoryManager_Internal.h"

namespace MemoryManagerRuns {

constinit Runs gRuns;

namespace {

constexpr size_t kCommitStep = size_t{1} << 20;
// Tried in turn: how much address space a process may reserve varies (limits, tools that watch memory).
constexpr size_t kReserveSizes[] = {size_t{1} << 36, size_t{1} << 34, size_t{1} << 32, size_t{1} << 30};
constexpr size_t kPage = 4096;

void unlink(Run*& head, Run* r) {
  if (r->prev) r->prev->next = r->next;
  else head = r->next;
  if (r->next) r->next->prev = r->prev;
  r->next = r->prev = nullptr;
}

void push(Run*& head, Run* r) {
  r->prev = nullptr;
  r->next = head;
  if (head) head->prev = r;
  head = r;
}

char* slotsOf(Run* r) { return reinterpret_cast<char*>(r) + kSlotsStart; }

}  // namespace

bool Runs::refill(SizeClass& c) {
  Run* r = c.partial;
  if (r) {
    unlink(c.partial, r);
    r->listed = 0;
  } else {
    r = newRun();
    if (!r) return false;
    r->cls = static_cast<uint16_t>(&c - classes_);
    r->stride = kRooms[r->cls] + static_cast<uint32_t>(MemoryManager::kHeaderSize);
    r->end = static_cast<uint32_t>((kRunBytes - kSlotsStart) / r->stride * r->stride);
    r->startTest = UINT64_MAX / r->stride + 1;
  }
  // The run given up is full: the first slot released in it lists it again.
  if (c.current) c.current->current = 0;
  c.current = r;
  r->current = 1;
  return true;
}

// A run whose blocks all came back, or a run not listed that has room again.
void Runs::settle(SizeClass& c, Run* r) {
  if (r->live != 0) {
    push(c.partial, r);
    r->listed = 1;
    return;
  }
  if (r->current) {
    // Carving restarts at the first slot, so the next blocks lie one after another again.
    c.held -= r->carved / r->stride;
    Poison(slotsOf(r), r->carved);
    r->carved = 0;
    r->free = nullptr;
    return;
  }
  if (r->listed) {
    unlink(c.partial, r);
    r->listed = 0;
  }
  retire(r);
}

void Runs::retire(Run* r) {
  classes_[r->cls].held -= r->carved / r->stride;
  Poison(slotsOf(r), r->carved);
  r->carved = 0;
  r->free = nullptr;
  r->next = unused_;
  unused_ = r;
  if (++unusedCount_ > kKeptRuns) madvise(reinterpret_cast<char*>(r) + kPage, kRunBytes - kPage, MADV_DONTNEED);
}

Run* Runs::newRun() {
  if (Run* r = unused_) {
    unused_ = r->next;
    --unusedCount_;
    r->next = r->prev = nullptr;
    return r;
  }
  if (failed_) return nullptr;
  if (!reserved_) {
    for (size_t size : kReserveSizes) {
      void* p = mmap(nullptr, size + kRunBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (p == MAP_FAILED) continue;
      base_ = (reinterpret_cast<uintptr_t>(p) + kRunBytes - 1) & ~(kRunBytes - 1);
      reserved_ = size;
      break;
    }
    if (!reserved_) {
      failed_ = true;
      return nullptr;
    }
  }
  uintptr_t used = used_.load(std::memory_order_relaxed);
  if (used + kRunBytes > reserved_) return nullptr;
  if (used + kRunBytes > committed_) {
    size_t step = reserved_ - committed_ < kCommitStep ? reserved_ - committed_ : kCommitStep;
    if (mprotect(reinterpret_cast<void*>(base_ + committed_), step, PROT_READ | PROT_WRITE) != 0) return nullptr;
    committed_ += step;
  }
  auto* r = reinterpret_cast<Run*>(base_ + used);
  std::memset(static_cast<void*>(r), 0, sizeof(Run));
  Poison(slotsOf(r), kRunBytes - kSlotsStart);
  // Published after its record is written: another thread that sees the run as held reads it whole.
  used_.store(used + kRunBytes, std::memory_order_release);
  return r;
}

}  // namespace MemoryManagerRuns
