/*
 * Tests the small base helpers: the random generator, string conversions and joins, and the sleep
 * timer. Strings returned by the helpers are freed with MEM_FREE, and some helpers edit or reuse
 * the buffer they are given.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Random.h"
#include "engine/core/Base/Timing.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

TEST(Random, SeedingFillsTheStateWithTheLinearCongruentialSequence) {
  // After seeding with 1 the first state word is 41, so the sequence from seed 1 starts from known state.
  Random_SetSeed(1);
  EXPECT_EQ(Random_GetSeed(), 1u);
  uint32_t a = Random_Next();
  Random_SetSeed(1);
  EXPECT_EQ(Random_Next(), a);
  Random_SetSeed(0);
  uint32_t first[4];
  for (uint32_t& v : first) v = Random_Next();
  Random_SetSeed(0);
  for (uint32_t v : first) EXPECT_EQ(Random_Next(), v);
}

TEST(Random, FirstDrawsFromSeedOneMatchTheWellGenerator) {
  // Reference: the state {41, 172, ...} of seed 1 run through WELL512a by hand.
  uint32_t state[16];
  uint32_t x = 1;
  for (uint32_t& w : state) {
    // For seed 1: 214013 + 2531011 = 2745024, and shifting right by 16 gives 41.
    x = ((x * 214013u + 2531011u) >> 16) & 0x7FFFu;
    w = x;
  }
  EXPECT_EQ(state[0], 41u);
  EXPECT_EQ(state[1], 172u);  // the masked value feeds the next step
  uint32_t index = 0;
  auto well = [&] {
    uint32_t a = state[index], c = state[(index + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = state[(index + 9) & 15];
    c ^= c >> 11;
    a = state[index] = b ^ c;
    uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
    // Adding 15 modulo 16 steps the index back by one, from 0 to 15.
    index = (index + 15) & 15;
    a = state[index];
    state[index] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    return state[index];
  };
  Random_SetSeed(1);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(Random_Next(), well()) << "draw " << i;
}

TEST(Random, IntAndRealStayInRange) {
  Random_SetSeed(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    // A negative bound acts by its size: -6 gives 0 to 5, and the set proves that all six occur.
    int v = Random_Int(-6);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 5);
    seen.insert(v);
    double r = Random_Real(2.5);
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 2.5);
  }
  EXPECT_EQ(seen.size(), 6u);
}

// The count is of characters in the result, not bytes: the two bytes of \xC3\xA9 count as one. A
// backslash keeps the # after it and is dropped.
TEST(Helpers, HashToNewline) {
  struct Case {
    const char* in;
    const char* out;
    int count;
  } cases[] = {
      {"A#B", "A\rB", 3},
      {"A\\#B", "A#B", 3},
      {"##", "\r\r", 2},
      {"\\\\#", "\\#", 2},
      {"\xC3\xA9#", "\xC3\xA9\r", 2},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    char buf[32];
    std::strcpy(buf, c.in);
    EXPECT_EQ(String_HashToNewline(buf), c.count) << c.in;
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

TEST(Helpers, ConcatStrings) {
  char* r = ConcatStrings(nullptr, "ab", nullptr, "", "c");
  EXPECT_STREQ(r, "abc");
  // The result is not assigned to r: it is null when there is nothing to join, and r must still be
  // freed later.
  EXPECT_EQ(ConcatStrings(r, nullptr, ""), nullptr);
  EXPECT_STREQ(r, "abc");  // left alone
  r = ConcatStrings(r, r, "-", r);  // the buffer is one of the texts
  EXPECT_STREQ(r, "abc-abc");
  MEM_FREE(r);
}

TEST(Helpers, WideConversionsAreByteWise) {
  uint16_t* w = String_ToWide("A\xE9");
  EXPECT_EQ(w[0], 0x41);
  // The byte widens without sign extension; otherwise it would become 0xFFE9.
  EXPECT_EQ(w[1], 0xE9);
  EXPECT_EQ(w[2], 0);
  char* n = String_FromWide(w);
  EXPECT_STREQ(n, "A\xE9");
  MEM_FREE(w);
  MEM_FREE(n);
}

TEST(Helpers, AssignTrim) {
  char* holder = nullptr;
  VCL_AssignTrim(&holder, "  \t hello world \r\n");
  EXPECT_STREQ(holder, "hello world");
  char* same = holder;
  VCL_AssignTrim(&holder, " hi ");
  EXPECT_EQ(holder, same);  // reused
  EXPECT_STREQ(holder, "hi");
  // Control characters are trimmed like spaces, so nothing remains.
  VCL_AssignTrim(&holder, " \x01 ");
  EXPECT_STREQ(holder, "");
  // A null text empties the holder, which leaves nothing to free.
  VCL_AssignTrim(&holder, nullptr);
  EXPECT_EQ(holder, nullptr);
}

TEST(Timing, SleepRespectsItsBounds) {
  Timing_Init();
  int64_t t0 = Timing_Microseconds();
  Timing_Sleep(2500);
  int64_t t1 = Timing_Microseconds();
  EXPECT_GE(t1 - t0, 2500);
  // Zero and negative times must return and not wait forever.
  Timing_Sleep(0);
  Timing_Sleep(-5);
  EXPECT_GE(Timing_Microseconds(), t1);
}

}  // namespace
