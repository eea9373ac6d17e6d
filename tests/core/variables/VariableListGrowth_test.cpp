// Variable lists as they grow through their chunks: every id found at its own node, nodes that stay put
// through thousands of additions, the room a locals list keeps for its next run, and the orders that
// dumps, the save form and copies show for lists past the index's threshold.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Buffer/Buffer.h"
#include "engine/core/Platform/MemoryManager.h"
#include "VariableWorld.h"
#include "support/CaptureConsole.h"

namespace {

using VariableListGrowthTest = VariableTest;

// Ids that visit the 64 walk buckets out of order: k-th id of a list.
int32_t idOf(int32_t k) { return 100000 + (k * 37) % 5003; }

// The walks' order written out: bucket by bucket, the newest first in each.
std::vector<int32_t> bucketOrder(const std::vector<int32_t>& added) {
  std::vector<int32_t> expected;
  for (int32_t b = 0; b < CVariableList::kBucketCount; ++b)
    for (auto it = added.rbegin(); it != added.rend(); ++it)
      if (*it % CVariableList::kBucketCount == b) expected.push_back(*it);
  return expected;
}

std::vector<int32_t> idsInBucketOrder(const CVariableList& list) {
  std::vector<const SVariableNode*> order;
  list.BucketOrder(&order);
  std::vector<int32_t> ids;
  for (const SVariableNode* node : order) ids.push_back(node->id);
  return ids;
}

TEST_F(VariableListGrowthTest, EveryCountFindsEachIdAtItsOwnNode) {
  // Through every chunk edge of the first few chunks (4, 8, 12, 20, 28, 44, 60, ...) and the index's
  // threshold, and far past them.
  CVariableList list;
  std::vector<SVariableNode*> nodes;
  for (int32_t k = 0; k < 5000; ++k) {
    SValue v = Real(k);
    list.Write(idOf(k), -1, &v);
    nodes.push_back(list.Find(idOf(k)));
    ASSERT_EQ(list.count, k + 1);
    if (k < 64 || k % 499 == 0) {
      for (int32_t j = 0; j <= k; ++j) {
        ASSERT_EQ(list.Find(idOf(j)), nodes[j]) << k << " " << j;
        ASSERT_EQ(list.PositionOf(idOf(j)), j);
      }
      EXPECT_EQ(list.Find(idOf(k + 1)), nullptr) << k;
    }
  }
  for (int32_t k = 0; k < 5000; ++k) {
    ASSERT_EQ(list.At(k), nodes[k]) << "nodes never move";
    ASSERT_EQ(list.At(k)->value.value.real, k);
  }
  // Nodes of one chunk are neighbours: the chunk sizes run 4, 4, 8, 8, 16, 16, ...
  const int32_t starts[] = {4, 8, 12, 20, 28, 44, 60, 92, 124};
  for (size_t c = 0; c + 1 < std::size(starts); ++c)
    for (int32_t p = starts[c]; p + 1 < starts[c + 1]; ++p) ASSERT_EQ(list.At(p + 1), list.At(p) + 1) << p;
}

TEST_F(VariableListGrowthTest, LocalsKeepTheirRoomForTheNextRun) {
  for (int32_t n : {3, 5, 17, 45, 300}) {
    CVariableList locals;
    std::vector<SVariableNode*> first;
    for (int32_t k = 0; k < n; ++k) {
      SValue v = Real(k);
      locals.Write(idOf(k), -1, &v);
      first.push_back(locals.Find(idOf(k)));
    }
    locals.ClearLocals();
    // The next run declares other names: the same room, found by the new ids only.
    for (int32_t k = 0; k < n; ++k) {
      SValue v = Real(-k);
      locals.Write(idOf(k + 7000), -1, &v);
    }
    for (int32_t k = 0; k < n; ++k) {
      EXPECT_EQ(locals.Find(idOf(k + 7000)), first[k]) << n << " " << k;
      EXPECT_EQ(locals.Find(idOf(k)), nullptr) << n << " " << k;
    }
    SValue v = Real(1);
    locals.Write(106000, -1, &v);  // one past the room of the last run
    EXPECT_EQ(locals.count, n + 1);
    EXPECT_NE(locals.Find(106000), nullptr);
  }
}

TEST_F(VariableListGrowthTest, DumpsSavesAndCopiesOfLongListsKeepTheWalkOrder) {
  std::vector<std::string> names;
  std::vector<int32_t> added;
  CVariableList list;
  for (int32_t k = 0; k < 150; ++k) {
    names.push_back("v" + std::to_string(k * 13 % 150));
    int32_t id = Code_Variable_LookupOrAdd(names.back().c_str());
    SValue v = Real(k);
    if (!list.Find(id)) added.push_back(id);
    list.Write(id, -1, &v);
  }
  std::vector<int32_t> expected = bucketOrder(added);
  EXPECT_EQ(idsInBucketOrder(list), expected);

  std::string dump;
  for (int32_t id : expected) {
    SValue out = {};
    ASSERT_TRUE(list.Read(id, -1, &out));
    dump += std::string(Code_Variable_GetName(id)) + "(" + std::to_string(id) + ") = " +
            std::to_string(static_cast<int>(out.value.real)) + "\n";
  }
  CaptureConsole console;
  list.DebugPrint(&console);
  EXPECT_EQ(console.text, dump);

  // A copy adds in the walk order, so its own walk is the walk order reversed within each bucket...
  CVariableList copy;
  copy.CopyFrom(list);
  EXPECT_EQ(idsInBucketOrder(copy), bucketOrder(expected));
  // ...and a save read back adds in the saved order the same way.
  Buffer_Standard buffer(16, BUFFER_GROW, 1);
  list.Serialise(&buffer);
  CVariableList loaded;
  buffer.Seek(0, 0);
  loaded.Deserialise(&buffer);
  EXPECT_EQ(idsInBucketOrder(loaded), bucketOrder(expected));
  for (int32_t id : expected) {
    SValue a = {}, b = {};
    ASSERT_TRUE(list.Read(id, -1, &a));
    ASSERT_TRUE(loaded.Read(id, -1, &b));
    EXPECT_EQ(a.value.real, b.value.real) << id;
  }
}

// A list's room beyond its inline nodes costs what it holds and no more: its chunks, their table and,
// past the scan limit, the index, from the small-block pool (no block headers); clearing gives it back.
TEST_F(VariableListGrowthTest, RoomCostsOnlyTheNodesItHolds) {
  struct Case {
    int32_t count;
    int64_t bytes;  // chunks of 16-byte nodes + the table of chunk pointers + the index
  } cases[] = {{4, 0}, {5, 4 * 16 + 16}, {12, 8 * 16 + 16}, {13, 16 * 16 + 32}, {17, 16 * 16 + 32 + 32 * 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    CVariableList list;
    int64_t before = MemoryManager::TotalBytes();
    for (int32_t k = 0; k < c.count; ++k) {
      SValue v = Real(k);
      list.Write(idOf(k), -1, &v);
    }
    EXPECT_EQ(MemoryManager::TotalBytes() - before, c.bytes);
    if (c.count > CVariableList::kInlineCount) {
      EXPECT_FALSE(MemoryManager::IsTracked(list.At(CVariableList::kInlineCount))) << "a chunk carries no header";
    }
    list.Clear();
    EXPECT_EQ(MemoryManager::TotalBytes(), before);
  }
  // An index set aside by an emptied list is given back at the size it was made with, whether the list
  // takes it again or grows past it (the index of 17 nodes has 32 slots, of 30 64, of 200 512).
  for (int32_t regrown : {17, 30, 200}) {
    SCOPED_TRACE(regrown);
    CVariableList list;
    int64_t before = MemoryManager::TotalBytes();
    for (int32_t round = 0; round < 2; ++round) {
      for (int32_t k = 0; k < (round == 0 ? 17 : regrown); ++k) {
        SValue v = Real(k);
        list.Write(idOf(k), -1, &v);
      }
      for (int32_t k = 0; k < list.count; ++k) ASSERT_EQ(list.PositionOf(idOf(k)), k);
      list.ClearLocals();
    }
    list.Clear();
    EXPECT_EQ(MemoryManager::TotalBytes(), before);
  }
}

// A variable's id lives in its value's extra word: every way a value is stored, copied, read back or
// released leaves it, so each variable is still found at its node with what was stored last.
TEST_F(VariableListGrowthTest, StoresIntoAVariableKeepItsId) {
  CVariableList list;
  for (int32_t k = 0; k < 20; ++k) {
    SValue v = Real(k);
    list.Write(idOf(k), -1, &v);
  }
  SValue text = {};
  Value_SetString(&text, "text");
  SValue other = Real(3);
  other.extra = 0xABCDu;  // a value whose extra word holds something else
  SValue element = Real(5);
  std::vector<std::function<void(SValue*)>> stores = {
      [&](SValue* v) { Value_WriteElement(v, &text, VALUE_WHOLE); },
      [&](SValue* v) { Value_WriteElement(v, &other, VALUE_WHOLE); },
      [&](SValue* v) { Value_WriteElement(v, &element, 3); },
      [&](SValue* v) { Value_WriteElement(v, &element, VALUE_ARRAY_ROW_STRIDE * 2 + 40); },
      [&](SValue* v) { Value_Free(v); },
      [&](SValue* v) { Value_Copy(v, &other); },
      [&](SValue* v) { Value_DeepCopy(v, &text); },
      [&](SValue* v) {
        Buffer_Standard buffer(1, BUFFER_GROW, 1);
        Value_Serialise(&text, &buffer);
        buffer.Seek(0, 0);
        Value_Free(v);
        Value_Deserialise(v, &buffer);
      },
  };
  for (size_t s = 0; s < stores.size(); ++s) {
    for (int32_t k = 0; k < 20; ++k) stores[s](&list.At(k)->value);
    for (int32_t k = 0; k < 20; ++k) {
      ASSERT_EQ(list.At(k)->id, idOf(k)) << s;
      ASSERT_EQ(list.Find(idOf(k)), list.At(k)) << s;
    }
  }
  SValue read = {};
  ASSERT_TRUE(list.Read(idOf(7), -1, &read));
  EXPECT_STREQ(Value_TextOrNull(&read), "text");
  Value_Free(&read);
  Value_Free(&text);
}

}  // namespace
