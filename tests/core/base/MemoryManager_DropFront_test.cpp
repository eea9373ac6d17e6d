// Blocks whose first bytes are dropped: the rest is a block start of its own (sized, tested, grown and
// released as any block), at any byte alignment, and moves back to the block's start once the dropped room
// outgrows it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Platform/MemoryManager.h"

namespace {

uint32_t recordWord(const char* start) {
  uint32_t word;
  std::memcpy(&word, start - 4, 4);
  return word;
}

// A block of size bytes holding text (its terminator included).
char* blockWith(const std::string& text, size_t size) {
  auto* p = static_cast<char*>(MEM_ALLOC(size));
  std::memcpy(p, text.c_str(), text.size() + 1);
  return p;
}

// For a small block (in a run) and a large one (from malloc).
TEST(MemoryManagerDropFront, TheRestIsABlockStartOfTheSizeLeftUntilItMovesBack) {
  for (uint32_t size : {64u, 4096u}) {
    SCOPED_TRACE(size);
    int64_t bytes = MemoryManager::TotalBytes();
    int64_t blocks = MemoryManager::TotalBlocks();
    std::string text;
    for (int i = 0; i < 40; ++i) text += static_cast<char>('a' + i % 26);
    char* own = blockWith(text, size);
    std::memset(own - 4, 0x5A, 4);  // a record the rest must not inherit
    // Drops of 1, 3 and 2 bytes: starts at odd addresses, each the only start, the text where it was.
    char* at = own;
    size_t dropped = 0;
    for (size_t n : {1, 3, 2}) {
      uint64_t forgotten = MemoryManager::ForgottenBlocks();
      char* rest = MemoryManager::DropFront(at, n, text.size() + 1 - dropped);
      dropped += n;
      ASSERT_EQ(rest, own + dropped);
      EXPECT_EQ(MemoryManager::BlockSize(rest), size - dropped);
      EXPECT_TRUE(MemoryManager::IsTracked(rest));
      EXPECT_EQ(MemoryManager::BlockSize(at), 0u);
      EXPECT_FALSE(MemoryManager::IsTracked(at));
      EXPECT_EQ(recordWord(rest), 0u);
      EXPECT_EQ(std::string(rest), text.substr(dropped));
      EXPECT_EQ(MemoryManager::ForgottenBlocks(), forgotten + 1);
      EXPECT_EQ(MemoryManager::TotalBytes(), bytes + size);
      EXPECT_EQ(MemoryManager::TotalBlocks(), blocks + 1);
      std::memset(rest - 4, 0x5A, 4);
      at = rest;
    }
    // 6 + 14 dropped of 41: the room (20) is below the rest (21), which stays; one more byte moves it back.
    at = MemoryManager::DropFront(at, 14, text.size() + 1 - dropped);
    dropped += 14;
    ASSERT_EQ(at, own + 20);
    char* back = MemoryManager::DropFront(at, 1, text.size() + 1 - dropped);
    ASSERT_EQ(back, own);
    EXPECT_EQ(std::string(back), text.substr(21));
    EXPECT_EQ(MemoryManager::BlockSize(back), size);
    EXPECT_EQ(MemoryManager::BlockSize(at), 0u);
    EXPECT_EQ(recordWord(back), 0u);
    MEM_FREE(back);
    EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
  }
}

TEST(MemoryManagerDropFront, NothingChangesForForeignAddressesOrEmptyDrops) {
  char foreign[16] = "abcdef";
  EXPECT_EQ(MemoryManager::DropFront(foreign, 2, 7), nullptr);
  EXPECT_STREQ(foreign, "abcdef");
  char* own = blockWith("abcdef", 32);
  EXPECT_EQ(MemoryManager::DropFront(own, 0, 7), nullptr);
  EXPECT_EQ(MemoryManager::DropFront(own, 7, 7), nullptr);
  EXPECT_EQ(MemoryManager::DropFront(own + 1, 1, 6), nullptr);  // inside the block, no start
  EXPECT_EQ(MemoryManager::BlockSize(own), 32u);
  EXPECT_STREQ(own, "abcdef");
  MEM_FREE(own);
}

TEST(MemoryManagerDropFront, ALaterStartGrowsIntoABlockOfItsOwnAndReleasesTheWholeBlock) {
  int64_t bytes = MemoryManager::TotalBytes();
  char* own = blockWith("0123456789", 100);
  char* rest = MemoryManager::DropFront(own, 3, 11);
  ASSERT_EQ(rest, own + 3);
  void* same = rest;
  // Within its size it stays; past it, it moves with its bytes, the new ones zero.
  ASSERT_TRUE(MemoryManager::TryResizeRef(&same, 90, __FILE__, __LINE__));
  EXPECT_EQ(same, rest);
  auto* grown = static_cast<char*>(MEM_RESIZE(rest, 200));
  EXPECT_EQ(MemoryManager::BlockSize(grown), 200u);
  EXPECT_EQ(MemoryManager::BlockSize(rest), 0u);
  EXPECT_EQ(std::string(grown), "3456789");
  for (int i = 97; i < 200; ++i) ASSERT_EQ(grown[i], 0) << i;
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes + 200);
  MEM_FREE(grown);
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
}

TEST(MemoryManagerDropFront, ManyLaterStartsAtOnceReleasedOutOfOrder) {
  int64_t bytes = MemoryManager::TotalBytes();
  int64_t blocks = MemoryManager::TotalBlocks();
  // Small blocks (kept for reuse once released) and large ones, each dropped a few times.
  std::vector<char*> starts;
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) {
    std::string text = std::to_string(i) + std::string(static_cast<size_t>(20 + i % 90), 'k') + "|";
    char* at = blockWith(text, text.size() + 1 + static_cast<size_t>(i % 5));
    for (size_t n = 1; n <= 3; ++n) {
      at = MemoryManager::DropFront(at, n, text.size() + 1);
      text.erase(0, n);
    }
    starts.push_back(at);
    texts.push_back(text);
  }
  for (size_t k = 0; k < starts.size(); k += 2) MEM_FREE(starts[k]);
  for (size_t k = 1; k < starts.size(); k += 2) {
    ASSERT_EQ(std::string(starts[k]), texts[k]) << k;
    ASSERT_TRUE(MemoryManager::IsTracked(starts[k])) << k;
    MEM_FREE(starts[k]);
  }
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
  EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
  // A block handed out again after those releases starts fresh.
  auto* again = static_cast<char*>(MEM_ALLOC(24));
  EXPECT_EQ(MemoryManager::BlockSize(again), 24u);
  EXPECT_EQ(recordWord(again), 0u);
  MEM_FREE(again);
}

}  // namespace
