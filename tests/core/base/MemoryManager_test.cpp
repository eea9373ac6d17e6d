#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The four header words before a fresh block of size bytes: its size, the two marks, and a clear record.
void expectFreshHeader(const uint8_t* p, uint32_t size) {
  uint32_t header[4];
  std::memcpy(header, p - 16, 16);
  EXPECT_EQ(header[0], size);
  EXPECT_EQ(header[1], 0xDEADC0DEu);
  EXPECT_EQ(header[2], 0xBAADB00Bu);
  EXPECT_EQ(header[3], 0u);
}

TEST(MemoryManager, HeaderWordsAndTotals) {
  int32_t bytes = MemoryManager::TotalBytes();
  int32_t blocks = MemoryManager::TotalBlocks();
  auto* p = static_cast<uint8_t*>(MEM_ALLOC(100));
  ASSERT_NE(p, nullptr);
  expectFreshHeader(p, 100);
  EXPECT_EQ(MemoryManager::BlockSize(p), 100u);
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes + 100);
  EXPECT_EQ(MemoryManager::TotalBlocks(), blocks + 1);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
  MEM_FREE(p);
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
  EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
}

TEST(MemoryManager, LargeClearedBlocksReadZeroWhereDirtyBlocksLay) {
  for (size_t size : {size_t{1} << 20, (size_t{4} << 20) - 1, size_t{4} << 20, size_t{8} << 20}) {
    SCOPED_TRACE(size);
    auto* dirty = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(size));
    std::memset(dirty, 0xCD, size);
    MEM_FREE(dirty);
    auto* p = static_cast<uint8_t*>(MEM_ALLOC(size));
    ASSERT_NE(p, nullptr);
    expectFreshHeader(p, static_cast<uint32_t>(size));
    EXPECT_EQ(static_cast<size_t>(std::count(p, p + size, uint8_t{0})), size);
    MEM_FREE(p);
  }
}

TEST(MemoryManager, ZeroSizeAndNull) {
  int32_t bytes = MemoryManager::TotalBytes();
  EXPECT_EQ(MEM_ALLOC(0), nullptr);
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
  MEM_FREE(nullptr);
  EXPECT_EQ(MemoryManager::BlockSize(nullptr), 0u);
  EXPECT_FALSE(MemoryManager::IsTracked(nullptr));
  EXPECT_EQ(MEM_RESIZE(nullptr, 0), nullptr);
}

TEST(MemoryManager, ResizeNeverShrinksAndZeroFillsGrowth) {
  auto* p = static_cast<uint8_t*>(MEM_ALLOC(100));
  std::memset(p, 0xAB, 100);
  EXPECT_EQ(MEM_RESIZE(p, 40), p);
  EXPECT_EQ(MemoryManager::BlockSize(p), 100u);
  int32_t bytes = MemoryManager::TotalBytes();
  auto* q = static_cast<uint8_t*>(MEM_RESIZE(p, 200));
  EXPECT_EQ(MemoryManager::BlockSize(q), 200u);
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes + 100);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(q[i], 0xAB);
  for (int i = 100; i < 200; ++i) ASSERT_EQ(q[i], 0);
  void* r = nullptr;
  MemoryManager::ResizeRef(&r, 64, __FILE__, __LINE__);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(MemoryManager::BlockSize(r), 64u);
  MEM_FREE(q);
  MEM_FREE(r);
}

TEST(MemoryManager, ReleasedSmallBlocksComeBackFreshForAnySizeOfTheirClass) {
  // A released block of a few bytes is the next block of a size in its class (sizes 17 to 32 here),
  // with a fresh header, counted again, and cleared when asked; blocks of other classes are others.
  auto* a = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(20));
  std::memset(a, 0xCD, 20);
  MEM_FREE(a);
  EXPECT_FALSE(MemoryManager::IsTracked(a));
  EXPECT_EQ(MemoryManager::BlockSize(a), 0u);
  int32_t bytes = MemoryManager::TotalBytes();
  int32_t blocks = MemoryManager::TotalBlocks();
  auto* b = static_cast<uint8_t*>(MEM_ALLOC(24));
  EXPECT_EQ(b, a);
  expectFreshHeader(b, 24);
  EXPECT_TRUE(MemoryManager::IsTracked(b));
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes + 24);
  EXPECT_EQ(MemoryManager::TotalBlocks(), blocks + 1);
  for (int i = 0; i < 24; ++i) ASSERT_EQ(b[i], 0) << i;
  auto* c = static_cast<uint8_t*>(MEM_ALLOC(8));
  EXPECT_NE(c, b);
  // A block grown past its class moves into a block of the larger class, which comes back for it.
  auto* d = static_cast<uint8_t*>(MEM_ALLOC(4));
  d = static_cast<uint8_t*>(MEM_RESIZE(d, 34));
  MEM_FREE(d);
  auto* e = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(40));
  EXPECT_EQ(e, d);
  std::memset(e, 0xEE, 40);
  EXPECT_EQ(MemoryManager::BlockSize(e), 40u);
  MEM_FREE(b);
  MEM_FREE(c);
  MEM_FREE(e);
}

// Growth within a small block's room keeps the block where it is (no move counted), zero-fills the new
// bytes and clears the spare word; growth past it moves the contents into a new block.
TEST(MemoryManager, SmallBlocksGrowInPlaceWithinTheirRoom) {
  struct Case {
    uint32_t from, to;
    bool inPlace;
  };
  const Case cases[] = {{20, 32, true}, {1, 16, true}, {600, 640, true}, {32, 33, false}, {1000, 1025, false}, {1024, 4000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    auto* p = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(c.from));
    std::memset(p, 0x3C, c.from);
    std::memset(p - 4, 0x77, 4);
    int64_t bytes = MemoryManager::TotalBytes();
    uint64_t forgotten = MemoryManager::ForgottenBlocks();
    auto* q = static_cast<uint8_t*>(MEM_RESIZE(p, c.to));
    EXPECT_EQ(q == p, c.inPlace);
    EXPECT_EQ(MemoryManager::ForgottenBlocks(), forgotten + (c.inPlace ? 0 : 1));
    expectFreshHeader(q, c.to);
    EXPECT_EQ(MemoryManager::TotalBytes(), bytes + (c.to - c.from));
    for (uint32_t i = 0; i < c.from; ++i) ASSERT_EQ(q[i], 0x3C) << i;
    for (uint32_t i = c.from; i < c.to; ++i) ASSERT_EQ(q[i], 0) << i;
    if (!c.inPlace) {
      EXPECT_FALSE(MemoryManager::IsTracked(p));
    }
    MEM_FREE(q);
    EXPECT_EQ(MemoryManager::TotalBytes(), bytes - c.from);
  }
}

// A block asked whether it holds a size: as it is, grown within its slot's room (where it lies, its bytes
// kept, counted as a resize counts them), or not at all; nothing else holds any size.
TEST(MemoryManager, BlocksHoldASizeAsTheyAreOrGrownWithinTheirRoom) {
  struct Case {
    uint32_t from, asked;
    bool holds;
    uint32_t after;
  };
  const Case cases[] = {{20, 10, true, 20}, {20, 32, true, 32}, {5, 13, true, 13}, {32, 33, false, 32},
                        {1000, 1024, true, 1024}, {1024, 1025, false, 1024}, {3000, 2000, true, 3000},
                        {3000, 3001, false, 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " asked " << c.asked);
    auto* p = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(c.from));
    std::memset(p, 0x3C, c.from);
    int64_t bytes = MemoryManager::TotalBytes(), blocks = MemoryManager::TotalBlocks();
    uint64_t forgotten = MemoryManager::ForgottenBlocks();
    EXPECT_EQ(MemoryManager::HoldsOrGrows(p, c.asked), c.holds);
    EXPECT_EQ(MemoryManager::BlockSize(p), c.after);
    EXPECT_EQ(MemoryManager::TotalBytes(), bytes + (c.after - c.from));
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
    EXPECT_EQ(MemoryManager::ForgottenBlocks(), forgotten);
    for (uint32_t i = 0; i < c.from; ++i) ASSERT_EQ(p[i], 0x3C) << i;
    if (c.after > c.from) std::memset(p + c.from, 0x5A, c.after - c.from);  // the grown bytes are the caller's
    MEM_FREE(p);
    EXPECT_EQ(MemoryManager::TotalBytes(), bytes - c.from);
  }
  EXPECT_FALSE(MemoryManager::HoldsOrGrows(nullptr, 1));
  auto* raw = static_cast<uint32_t*>(std::malloc(64));
  raw[0] = 64;
  raw[1] = 0xDEADC0DE;
  raw[2] = 0xBAADB00B;
  raw[3] = 0;
  EXPECT_FALSE(MemoryManager::HoldsOrGrows(raw + 4, 8));  // foreign, though it reads as a header
  std::free(raw);
  auto* block = static_cast<uint8_t*>(MEM_ALLOC(256));
  MemoryManager::MarkInterior(block, 64);
  EXPECT_FALSE(MemoryManager::HoldsOrGrows(block + 64, 8));
  EXPECT_FALSE(MemoryManager::HoldsOrGrows(block + 8, 8));
  MEM_FREE(block);
}

// The blocks asked of last are answered again without the registry, until freed, moved or pushed out.
TEST(MemoryManager, TheBlocksAskedLastAreForgottenWhenFreedMovedOrPushedOut) {
  void* p = MEM_ALLOC(100);
  EXPECT_EQ(MemoryManager::BlockSize(p), 100u);
  EXPECT_EQ(MemoryManager::BlockSize(p), 100u);
  // Four other blocks asked of push it out.
  void* others[4];
  for (void*& o : others) {
    o = MEM_ALLOC(8);
    EXPECT_EQ(MemoryManager::BlockSize(o), 8u);
  }
  for (void* o : others) MEM_FREE(o);
  EXPECT_EQ(MemoryManager::BlockSize(others[3]), 0u);
  EXPECT_EQ(MemoryManager::BlockSize(p), 100u);
  auto address = reinterpret_cast<uintptr_t>(p);
  void* q = MEM_RESIZE(p, 1 << 20);
  EXPECT_EQ(MemoryManager::BlockSize(q), 1u << 20);
  if (reinterpret_cast<uintptr_t>(q) != address) {
    EXPECT_EQ(MemoryManager::BlockSize(reinterpret_cast<void*>(address)), 0u);
  }
  MEM_FREE(q);
  EXPECT_FALSE(MemoryManager::IsTracked(q));
  EXPECT_EQ(MemoryManager::BlockSize(q), 0u);
}

// Blocks 512 bytes apart share the summary bit that lets a release skip the blocks asked last: a release of
// one of them forgets exactly that one, remembered or not.
TEST(MemoryManager, BlocksAskedLastSharingTheirSummaryBitAreForgottenOneByOne) {
  std::vector<void*> blocks;
  for (int i = 0; i < 400; ++i) blocks.push_back(MEM_ALLOC(24));
  auto mark = [](void* p) { return (reinterpret_cast<uintptr_t>(p) >> 3) & 63; };
  void* a = nullptr;
  void* b = nullptr;
  void* c = nullptr;
  for (void* p : blocks) {
    if (!a) a = p;
    else if (mark(p) == mark(a) && !b) b = p;
    else if (mark(p) == mark(a) && !c) c = p;
  }
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(MemoryManager::BlockSize(a), 24u);
  EXPECT_EQ(MemoryManager::BlockSize(b), 24u);
  MEM_FREE(c);  // not asked of: the two asked of stay answered
  EXPECT_EQ(MemoryManager::BlockSize(a), 24u);
  EXPECT_EQ(MemoryManager::BlockSize(b), 24u);
  MEM_FREE(b);
  EXPECT_EQ(MemoryManager::BlockSize(b), 0u);
  EXPECT_EQ(MemoryManager::BlockSize(a), 24u);
  // The freed block handed out again at the same size is asked afresh.
  void* again = MEM_ALLOC(17);
  EXPECT_EQ(MemoryManager::BlockSize(again), 17u);
  MEM_FREE(again);
  MEM_FREE(a);
  EXPECT_EQ(MemoryManager::BlockSize(a), 0u);
  for (void* p : blocks)
    if (p != a && p != b && p != c) MEM_FREE(p);
}

// The count of forgotten blocks moves with every release and every move of a block, and with nothing else.
TEST(MemoryManager, ForgottenBlocksCountReleasesAndMoves) {
  uint64_t before = MemoryManager::ForgottenBlocks();
  void* p = MEM_ALLOC(100);
  EXPECT_EQ(MemoryManager::BlockSize(p), 100u);
  p = MEM_RESIZE(p, 50);  // no growth: the block stays as it is
  EXPECT_EQ(MemoryManager::ForgottenBlocks(), before);
  p = MEM_RESIZE(p, 1 << 20);
  EXPECT_EQ(MemoryManager::ForgottenBlocks(), before + 1);
  MEM_FREE(p);
  EXPECT_EQ(MemoryManager::ForgottenBlocks(), before + 2);
  int untracked = 0;
  MemoryManager::Release(nullptr);
  EXPECT_EQ(MemoryManager::BlockSize(&untracked), 0u);
  EXPECT_EQ(MemoryManager::ForgottenBlocks(), before + 2);
}

// The count at a large block's start moves with the releases, moves and dropped fronts of large blocks
// only; at a small block's start it moves with those of every block.
TEST(MemoryManager, ForgottenBlocksAtALargeBlockIgnoreSmallBlocks) {
  auto* large = static_cast<char*>(MEM_ALLOC(4096));
  auto* small = static_cast<char*>(MEM_ALLOC(100));
  uint64_t atLarge = MemoryManager::ForgottenBlocksAt(large);
  uint64_t atSmall = MemoryManager::ForgottenBlocksAt(small);
  MEM_FREE(MEM_ALLOC(40));
  EXPECT_EQ(MemoryManager::ForgottenBlocksAt(large), atLarge) << "a small block came and went";
  EXPECT_EQ(MemoryManager::ForgottenBlocksAt(small), atSmall + 1);
  MEM_FREE(MEM_ALLOC(5000));
  EXPECT_EQ(MemoryManager::ForgottenBlocksAt(large), atLarge + 1) << "a large block came and went";
  EXPECT_EQ(MemoryManager::ForgottenBlocksAt(small), atSmall + 2);
  auto* other = static_cast<char*>(MEM_ALLOC(3000));
  std::memset(other, 'x', 2999);
  other[2999] = 0;
  char* rest = MemoryManager::DropFront(other, 10, 3000);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(MemoryManager::ForgottenBlocksAt(large), atLarge + 2) << "a large block's front was dropped";
  MEM_FREE(rest);
  EXPECT_EQ(MemoryManager::ForgottenBlocksAt(large), atLarge + 3) << "the rest of a large block went";
  MEM_FREE(small);
  MEM_FREE(large);
}

TEST(MemoryManager, ForeignPointersAreNeverReadAndGoToFree) {
  // A malloc block whose leading bytes spell the magic words is still foreign.
  auto* raw = static_cast<uint32_t*>(std::malloc(64));
  raw[0] = 8;
  raw[1] = 0xDEADC0DE;
  raw[2] = 0xBAADB00B;
  raw[3] = 0;
  EXPECT_FALSE(MemoryManager::IsTracked(raw + 4));
  EXPECT_EQ(MemoryManager::BlockSize(raw + 4), 0u);
  int32_t bytes = MemoryManager::TotalBytes();
  MemoryManager::Release(raw);  // handed to free()
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
  // Addresses one byte into a malloc block, which the old scheme would read before.
  char* one = static_cast<char*>(std::malloc(1));
  EXPECT_FALSE(MemoryManager::IsTracked(one));
  MemoryManager::Release(one);
}

TEST(MemoryManager, InteriorAddressesAreTrackedButNeverFreed) {
  auto* block = static_cast<uint8_t*>(MEM_ALLOC(256));
  MemoryManager::MarkInterior(block, 64);
  EXPECT_TRUE(MemoryManager::IsTracked(block + 64));
  EXPECT_FALSE(MemoryManager::IsTracked(block + 32));  // no marker there
  // Addresses inside the first eight bytes share the start's bit in the registry: still not starts.
  for (int offset = 1; offset < 8; ++offset) {
    EXPECT_FALSE(MemoryManager::IsTracked(block + offset)) << offset;
    EXPECT_EQ(MemoryManager::BlockSize(block + offset), 0u) << offset;
  }
  int32_t blocks = MemoryManager::TotalBlocks();
  MemoryManager::Release(block + 64);
  EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
  MEM_FREE(block);
}

// Many live blocks freed in a scrambled order: every block still found with its size until it is freed,
// never after, and the totals back where they started.
TEST(MemoryManager, ManyBlocksFreedOutOfOrder) {
  int32_t bytes = MemoryManager::TotalBytes();
  int32_t blocks = MemoryManager::TotalBlocks();
  constexpr int kCount = 20000;
  std::vector<char*> live(kCount);
  for (int i = 0; i < kCount; ++i) live[i] = static_cast<char*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(1 + i % 61)));
  std::vector<int> order(kCount);
  for (int i = 0; i < kCount; ++i) order[i] = static_cast<int>((static_cast<int64_t>(i) * 7919) % kCount);
  std::vector<bool> freed(kCount, false);
  for (int k = 0; k < kCount; ++k) {
    int i = order[k];
    ASSERT_EQ(MemoryManager::BlockSize(live[i]), static_cast<uint32_t>(1 + i % 61)) << k;
    MEM_FREE(live[i]);
    freed[i] = true;
    if (k % 97 == 0) {
      for (int j = 0; j < kCount; j += 101) {
        if (!freed[j]) {
          ASSERT_EQ(MemoryManager::BlockSize(live[j]), static_cast<uint32_t>(1 + j % 61)) << j;
        }
      }
    }
  }
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
  EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
}

// A block's interior marks leave with it: an address inside a released block is not tracked.
TEST(MemoryManager, InteriorMarksLeaveWithTheirBlock) {
  auto* block = static_cast<uint8_t*>(MEM_ALLOC(256));
  MemoryManager::MarkInterior(block, 64);
  uint8_t* inside = block + 64;
  EXPECT_TRUE(MemoryManager::IsTracked(inside));
  MEM_FREE(block);
  EXPECT_FALSE(MemoryManager::IsTracked(inside));  // compares addresses only; nothing is read
}

// Small blocks: counted like tracked blocks, zeroed on request, distinct while live, reused once
// released; sizes past the limit are ordinary tracked blocks.
TEST(MemoryManager, SmallBlocksAreCountedAndReused) {
  int32_t bytes = MemoryManager::TotalBytes();
  int32_t blocks = MemoryManager::TotalBlocks();
  const size_t sizes[] = {1, 8, 24, 32, 288, MemoryManager::kSmallLimit, MemoryManager::kSmallLimit + 1};
  std::vector<std::pair<uint8_t*, size_t>> live;
  int64_t expected = 0;
  for (int round = 0; round < 600; ++round) {
    for (size_t size : sizes) {
      auto* p = static_cast<uint8_t*>(MemoryManager::AllocateSmall(size, true));
      for (size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << size;
      std::memset(p, 0x5A, size);  // dirty, so a reused block must be cleared again
      live.emplace_back(p, size);
      expected += static_cast<int64_t>(size);
    }
  }
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes + expected);
  EXPECT_EQ(MemoryManager::TotalBlocks(), blocks + static_cast<int32_t>(live.size()));
  EXPECT_TRUE(MemoryManager::IsTracked(live.back().first)) << "past the limit: a tracked block";
  // Blocks of one size do not overlap.
  std::vector<std::pair<uint8_t*, size_t>> sorted = live;
  std::sort(sorted.begin(), sorted.end());
  for (size_t k = 1; k < sorted.size(); ++k) ASSERT_LE(sorted[k - 1].first + sorted[k - 1].second, sorted[k].first);
  for (size_t k = 0; k < live.size(); k += 2) MemoryManager::ReleaseSmall(live[k].first, live[k].second);
  for (size_t k = 0; k < live.size(); k += 2) {
    auto* p = static_cast<uint8_t*>(MemoryManager::AllocateSmall(live[k].second, true));
    for (size_t i = 0; i < live[k].second; ++i) ASSERT_EQ(p[i], 0) << live[k].second;
    live[k].first = p;
  }
  for (auto& [p, size] : live) MemoryManager::ReleaseSmall(p, size);
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
  EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
}

// Sizes past the largest block are refused by the Try forms, which leave what they were given as it was.
TEST(MemoryManager, TryFormsRefuseSizesPastTheLargestBlock) {
  int64_t bytes = MemoryManager::TotalBytes();
  EXPECT_EQ(MemoryManager::TryAllocate(MemoryManager::kMaxBlockSize + 1, __FILE__, __LINE__, true), nullptr);
  EXPECT_EQ(MemoryManager::TryAllocate(SIZE_MAX - 8, __FILE__, __LINE__, false), nullptr);
  void* none = nullptr;
  EXPECT_FALSE(MemoryManager::TryResizeRef(&none, size_t{1} << 40, __FILE__, __LINE__));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
  void* p = MEM_ALLOC(64);
  std::memset(p, 0x11, 64);
  void* kept = p;
  EXPECT_FALSE(MemoryManager::TryResizeRef(&p, MemoryManager::kMaxBlockSize + 1, __FILE__, __LINE__));
  EXPECT_EQ(p, kept);
  EXPECT_TRUE(MemoryManager::IsTracked(p));
  EXPECT_EQ(MemoryManager::BlockSize(p), 64u);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(static_cast<uint8_t*>(p)[i], 0x11);
  EXPECT_TRUE(MemoryManager::TryResizeRef(&p, 128, __FILE__, __LINE__));
  EXPECT_EQ(MemoryManager::BlockSize(p), 128u);
  MEM_FREE(p);
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
}

// Two blocks of 1.2 GB (never touched, so the system lends their pages lazily) take the total past 2^31
// bytes: it counts on, and the memory line prints it whole.
TEST(MemoryManager, TotalsCountPast2GiB) {
  int64_t bytes = MemoryManager::TotalBytes();
  const size_t big = size_t{1200} * 1000 * 1000;
  void* a = MEM_ALLOC_NOCLEAR(big);
  void* b = MEM_ALLOC_NOCLEAR(big);
  int64_t total = bytes + 2 * static_cast<int64_t>(big);
  EXPECT_EQ(MemoryManager::TotalBytes(), total);
  testing::internal::CaptureStdout();
  LogTotalMemory();
  std::string line = testing::internal::GetCapturedStdout();
  char want[96];
  std::snprintf(want, sizeof want, "Total memory used = %lld(0x%08llx) bytes\n", static_cast<long long>(total),
                static_cast<unsigned long long>(total));
  EXPECT_EQ(line, want);
  MEM_FREE(a);
  MEM_FREE(b);
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
}

// Blocks released in a scattered order: once every block of the size is back, the next blocks of the size
// lie one after another again, whether many other blocks are live meanwhile or not, and the live blocks
// keep their sizes.
TEST(MemoryManager, BlocksMadeAfterAllOfTheirSizeCameBackLieInOrder) {
  constexpr size_t kCount = 4096;
  constexpr size_t kSize = 200;  // a size no other test holds blocks of
  for (size_t alsoLive : {size_t{0}, size_t{12000}}) {
    SCOPED_TRACE(alsoLive);
    std::vector<char*> held;
    for (size_t i = 0; i < alsoLive; ++i) held.push_back(static_cast<char*>(MEM_ALLOC_NOCLEAR(1 + i % 61)));
    std::vector<char*> blocks;
    for (size_t i = 0; i < kCount; ++i) blocks.push_back(static_cast<char*>(MEM_ALLOC_NOCLEAR(kSize)));
    int64_t bytes = MemoryManager::TotalBytes();
    size_t kept = MemoryManager::KeptBlocks();
    for (size_t k = 0; k < kCount; ++k) MEM_FREE(blocks[k * 3823 % kCount]);
    EXPECT_EQ(MemoryManager::TotalBytes(), bytes - static_cast<int64_t>(kCount * kSize));
    EXPECT_LT(MemoryManager::KeptBlocks(), kept + kCount / 64) << "the emptied runs are not kept as slots";
    for (size_t j = 0; j < held.size(); j += 101) ASSERT_EQ(MemoryManager::BlockSize(held[j]), 1 + j % 61);
    std::vector<char*> again;
    size_t adjacent = 0;
    for (size_t i = 0; i < kCount; ++i) {
      again.push_back(static_cast<char*>(MEM_ALLOC(kSize)));
      for (size_t b = 0; b < kSize; ++b) ASSERT_EQ(again.back()[b], 0);
      std::memset(again.back(), 0x5A, kSize);
      if (i && again[i] > again[i - 1] && again[i] - again[i - 1] <= 256) ++adjacent;
    }
    EXPECT_GE(adjacent, kCount * 9 / 10);
    for (char* b : again) MEM_FREE(b);
    for (char* b : held) MEM_FREE(b);
  }
}

// Blocks of the system's own pages freed and made again: one of about the size (cleared when asked) is the
// block kept, as it was; one far smaller is fresh; what is kept goes once a whole frame has passed.
TEST(MemoryManager, LargeBlocksFreedAreTakenAgainForBlocksOfAboutTheirSize) {
  constexpr size_t kLarge = size_t{80} << 20;
  constexpr size_t kAt = 64 << 10;  // past any fill of the first page a checking allocator makes
  int64_t bytes = MemoryManager::TotalBytes();
  auto* a = static_cast<char*>(MEM_ALLOC_NOCLEAR(kLarge));
  std::memset(a, 0x5A, kLarge);
  MEM_FREE(a);
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
  auto* b = static_cast<char*>(MEM_ALLOC_NOCLEAR(kLarge - 4096));
  EXPECT_EQ(b, a);
  EXPECT_EQ(MemoryManager::BlockSize(b), kLarge - 4096);
  expectFreshHeader(reinterpret_cast<uint8_t*>(b), kLarge - 4096);
  EXPECT_EQ(b[kAt], 0x5A);
  MEM_FREE(b);
  auto* cleared = static_cast<char*>(MEM_ALLOC(kLarge));
  EXPECT_EQ(cleared, a);
  EXPECT_EQ(*std::max_element(cleared, cleared + kLarge), 0);
  std::memset(cleared, 0x5A, kLarge);
  MEM_FREE(cleared);
  auto* smaller = static_cast<char*>(MEM_ALLOC_NOCLEAR(kLarge / 2));
  EXPECT_NE(smaller, a);
  EXPECT_EQ(smaller[kAt], 0);
  MEM_FREE(smaller);
  MemoryManager::NextFrame();
  MemoryManager::NextFrame();
  auto* later = static_cast<char*>(MEM_ALLOC_NOCLEAR(kLarge));
  EXPECT_EQ(later[kAt], 0);
  MEM_FREE(later);
  MemoryManager::NextFrame();
  MemoryManager::NextFrame();
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
}

// Small blocks made on another thread, and blocks of the loading thread released by another thread: the
// totals stay exact throughout, and the released blocks are reused by the loading thread.
TEST(MemoryManager, BlocksCrossingThreadsKeepTheTotalsExact) {
  int64_t bytes = MemoryManager::TotalBytes();
  int64_t blocks = MemoryManager::TotalBlocks();
  constexpr size_t kCount = 3000;
  constexpr size_t kSize = 72;
  std::vector<char*> mine;
  for (size_t i = 0; i < kCount; ++i) {
    mine.push_back(static_cast<char*>(MEM_ALLOC_NOCLEAR(kSize)));
    std::memset(mine.back(), 0x11, kSize);
  }
  std::vector<char*> theirs;
  std::thread worker([&] {
    for (char* p : mine) {
      ASSERT_EQ(MemoryManager::BlockSize(p), kSize);
      ASSERT_EQ(MEM_RESIZE(p, kSize + 8), p);  // within its room
      ASSERT_EQ(p[kSize + 7], 0);
      MEM_FREE(p);
      EXPECT_EQ(MemoryManager::BlockSize(p), 0u);
    }
    for (size_t i = 0; i < kCount; ++i) theirs.push_back(static_cast<char*>(MEM_ALLOC(1 + i % 100)));
  });
  worker.join();
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes + static_cast<int64_t>(kCount * 50 + kCount / 100 * 50));
  EXPECT_EQ(MemoryManager::TotalBlocks(), blocks + static_cast<int64_t>(kCount));
  for (size_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(MemoryManager::BlockSize(theirs[i]), 1 + i % 100);
    ASSERT_EQ(theirs[i][i % 100], 0);
    theirs[i] = static_cast<char*>(MEM_RESIZE(theirs[i], 1 + i % 100 + 7));
  }
  // The loading thread takes the blocks released for it again, fresh.
  std::vector<char*> again;
  for (size_t i = 0; i < 2 * kCount; ++i) {
    again.push_back(static_cast<char*>(MEM_ALLOC(kSize)));
    ASSERT_EQ(again.back()[kSize - 1], 0);
    expectFreshHeader(reinterpret_cast<uint8_t*>(again.back()), kSize);
  }
  std::sort(again.begin(), again.end());
  for (size_t k = 1; k < again.size(); ++k) ASSERT_LE(again[k - 1] + kSize, again[k]);
  std::thread releaser([&] {
    for (char* p : theirs) MEM_FREE(p);
  });
  releaser.join();
  for (char* p : again) MEM_FREE(p);
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
  EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
}

}  // namespace
