// Variable lists: missing reads under both settings of the uninitialised-variable option, writes that
// extend arrays, nodes that stay put while a list grows, searches from a remembered position, the walks'
// order, deep copies, the save form and the debug dump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/core/Buffer/Buffer.h"
#include "engine/core/Platform/MemoryManager.h"
#include "VariableWorld.h"
#include "support/CaptureConsole.h"

namespace {

using VariableListTest = VariableTest;

TEST_F(VariableListTest, MissingVariableFollowsTheUninitialisedOption) {
  struct Case {
    bool errors;
    double value;
    bool ok;
  } cases[] = {{false, 0.0, true}, {true, 12345678.9, false}};
  for (const Case& c : cases) {
    SetUninitialisedAreErrors(c.errors);
    CVariableList list;
    SValue out = Real(-1);
    EXPECT_EQ(list.Read(100005, -1, &out), c.ok);
    EXPECT_EQ(Value_Kind(&out), KIND_REAL);
    EXPECT_DOUBLE_EQ(out.value.real, c.value);
    EXPECT_EQ(list.count, 0) << "a read adds nothing";
  }
}

TEST_F(VariableListTest, WritesReadBackAndCollidingIdsShareABucket) {
  CVariableList list;
  SValue a = Real(1), b = Real(2);
  list.Write(100000, -1, &a);
  list.Write(100064, -1, &b);  // same bucket as 100000
  list.Write(100000, -1, &b);  // replaces
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(CVariableList::BucketOf(100000), CVariableList::BucketOf(100064));
  SValue out = {};
  ASSERT_TRUE(list.Read(100000, -1, &out));
  EXPECT_EQ(out.value.real, 2);
  ASSERT_TRUE(list.Read(100064, -1, &out));
  EXPECT_EQ(out.value.real, 2);
  std::vector<const SVariableNode*> order;
  list.BucketOrder(&order);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0]->id, 100064) << "newest node of a bucket first";
}

TEST_F(VariableListTest, AWholeRealReplacesWhatANodeHeldAndKeepsItsExtraWord) {
  // What the node held before the write: a real, a text, an array, a 64-bit int, nothing yet.
  enum Held { Plain, Text, Array, Int64, None };
  for (Held held : {Plain, Text, Array, Int64, None}) {
    CVariableList list;
    if (held != None) {
      SValue* node = &list.FindOrAdd(100002)->value;
      if (held == Plain) Value_SetReal(node, 3);
      if (held == Text) Value_SetString(node, "a text the write gives back");
      if (held == Int64) {
        node->kind = KIND_INT64;
        node->value.i64 = -4;
      }
      if (held == Array) {
        SValue one = Real(1);
        list.Write(100002, 2, &one);
      }
    }
    SVariableNode* found = list.Find(100002);
    uint32_t extra = found ? found->value.extra : 0;
    SValue five = Real(5);
    five.extra = 9;
    list.Write(100002, -1, &five);
    const SValue& now = list.Find(100002)->value;
    EXPECT_EQ(Value_Kind(&now), KIND_REAL) << held;
    EXPECT_EQ(now.value.real, 5) << held;
    if (held != None) {
      EXPECT_EQ(now.extra, extra) << held;
    }
    EXPECT_NE(now.extra, 9u) << "the written value's extra word stays its own";
    // The element forms still make an array of a real.
    list.Write(100002, 1, &five);
    SValue out = {};
    ASSERT_TRUE(list.Read(100002, 1, &out)) << held;
    EXPECT_EQ(out.value.real, 5) << held;
    EXPECT_EQ(Value_Kind(&list.Find(100002)->value), KIND_ARRAY) << held;
  }
}

TEST_F(VariableListTest, ElementWriteCreatesAnArrayPaddedWithZeros) {
  CVariableList list;
  SValue seven = Real(7);
  list.Write(100001, 5, &seven);
  SVariableNode* node = list.Find(100001);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(Value_Kind(&node->value), KIND_ARRAY);
  SValue out = {};
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(list.Read(100001, i, &out));
    EXPECT_EQ(Value_Kind(&out), KIND_REAL);
    EXPECT_EQ(out.value.real, 0) << i;
  }
  ASSERT_TRUE(list.Read(100001, 5, &out));
  EXPECT_EQ(out.value.real, 7);
  // Past the end: fails and records the index error.
  EXPECT_FALSE(list.Read(100001, 9, &out));
  EXPECT_TRUE(ArrayIndexError.failed);
  EXPECT_EQ(ArrayIndexError.column, 9);
  // The next access clears the mark.
  ASSERT_TRUE(list.Read(100001, 1, &out));
  EXPECT_FALSE(ArrayIndexError.failed);
  // Row 2, column 1 grows a second dimension.
  list.Write(100001, 2 * 32000 + 1, &seven);
  ASSERT_TRUE(list.Read(100001, 2 * 32000 + 1, &out));
  EXPECT_EQ(out.value.real, 7);
}

// Nodes never move while the list grows (an access keeps the node it found), and a cleared list reuses
// its room: the first node after a clear is where the first one was.
TEST_F(VariableListTest, NodesStayPutWhileTheListGrowsAndAreReusedAfterAClear) {
  for (int32_t held : {0, 3, 4, 11, 12, 40}) {
    CVariableList list;
    std::vector<SVariableNode*> nodes;
    for (int32_t k = 0; k <= 200; ++k) {
      SValue v = Real(k);
      list.Write(100000 + k, -1, &v);
      nodes.push_back(list.Find(100000 + k));
      if (k == held) {
        SValue text = {};
        Value_SetString(&text, "held");
        Value_Copy(&nodes[held]->value, &text);
        Value_Free(&text);
      }
    }
    ASSERT_EQ(list.count, 201);
    for (int32_t k = 0; k <= 200; ++k) {
      ASSERT_EQ(list.Find(100000 + k), nodes[k]) << held << " " << k;
      ASSERT_EQ(list.At(k), nodes[k]) << "insertion order";
    }
    EXPECT_STREQ(nodes[held]->value.value.text, "held");
    list.Clear();  // releases the text (the leak check would see it)
    EXPECT_EQ(list.Find(100000 + held), nullptr);
    SValue v = Real(1);
    list.Write(100500, -1, &v);
    EXPECT_EQ(list.Find(100500), nodes[0]);
  }
}

// What a search that starts at a remembered position finds: the id's node wherever it is, the hint
// moved to it, or nothing (hint kept) when the list lacks it; positions past the end or negative are
// only hints too. Two lists made in a different order share the hint without mixing their nodes up.
TEST_F(VariableListTest, SearchesFromAHintFindTheRightNode) {
  CVariableList ab, ba, longer;
  SValue one = Real(1), two = Real(2);
  ab.Write(100001, -1, &one);
  ab.Write(100002, -1, &two);
  ba.Write(100002, -1, &two);
  ba.Write(100001, -1, &one);
  for (int32_t k = 0; k < 30; ++k) {
    SValue v = Real(k);
    longer.Write(100100 + k, -1, &v);
  }
  longer.Write(100001, -1, &one);
  struct Case {
    CVariableList* list;
    int32_t id;
    int32_t hint;
    int32_t position;  // -1: missing
  } cases[] = {
      {&ab, 100001, 0, 0},      {&ab, 100001, 1, 0},      {&ba, 100001, 0, 1},      {&ba, 100001, 1, 1},
      {&ab, 100002, 7, 1},      {&ab, 100002, -3, 1},     {&ab, 100003, 1, -1},     {&longer, 100001, 0, 30},
      {&longer, 100129, 29, 29}, {&longer, 100129, 5, 29}, {&longer, 100099, 2, -1},
  };
  for (const Case& c : cases) {
    int32_t hint = c.hint;
    SVariableNode* node = c.list->FindNear(c.id, &hint);
    if (c.position < 0) {
      EXPECT_EQ(node, nullptr) << c.id;
      EXPECT_EQ(hint, c.hint);
      continue;
    }
    ASSERT_NE(node, nullptr) << c.id;
    EXPECT_EQ(node->id, c.id);
    EXPECT_EQ(node, c.list->At(c.position));
    EXPECT_EQ(hint, c.position);
  }
  // Adding through a hint puts the new node last and points the hint at it.
  int32_t hint = 0;
  SVariableNode* added = ab.FindOrAddNear(100777, &hint);
  EXPECT_EQ(hint, 2);
  EXPECT_EQ(added, ab.At(2));
  EXPECT_EQ(Value_Kind(&added->value), KIND_REAL);
  EXPECT_EQ(added->value.value.real, 0);
  // A hint at the end of a short list adds nothing the list holds already.
  hint = 3;
  EXPECT_EQ(ab.FindOrAddNear(100002, &hint), ab.At(1));
  EXPECT_EQ(hint, 1);
  EXPECT_EQ(ab.count, 3);
  // A list emptied for new locals keeps its index's room: nodes added to it again are found.
  longer.ClearLocals();
  for (int32_t k = 0; k < 3; ++k) {
    hint = k;
    EXPECT_EQ(longer.FindOrAddNear(100200 + k, &hint), longer.At(k));
  }
  EXPECT_EQ(longer.count, 3);
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(longer.Find(100200 + k), longer.At(k)) << k;
}

// The walks that saves, copies and dumps make keep the order of a 64-bucket table whose chains take new
// nodes at the front: bucket ascending, newest first, whatever the list's size.
TEST_F(VariableListTest, WalksVisitBucketsInOrderNewestFirst) {
  for (int32_t n : {1, 5, 9, 64, 130}) {
    CVariableList list;
    std::vector<int32_t> added;
    for (int32_t k = 0; k < n; ++k) {
      int32_t id = 100000 + (k * 37) % 200;  // visits buckets out of order, shares some
      SValue v = Real(k);
      if (!list.Find(id)) added.push_back(id);
      list.Write(id, -1, &v);
    }
    std::vector<int32_t> expected;
    for (int32_t b = 0; b < 64; ++b)
      for (auto it = added.rbegin(); it != added.rend(); ++it)
        if (CVariableList::BucketOf(*it) == b) expected.push_back(*it);
    std::vector<const SVariableNode*> order;
    list.BucketOrder(&order);
    std::vector<int32_t> ids;
    for (const SVariableNode* node : order) ids.push_back(node->id);
    EXPECT_EQ(ids, expected) << n;
  }
}

// Both clears leave every bucket empty, whether the list held a few nodes (whose buckets are emptied one
// by one) or many, with ids that share buckets; only Clear counts as a change.
TEST_F(VariableListTest, ClearsEmptyEveryBucketAndOnlyClearCountsAsAChange) {
  for (int32_t nodes : {1, 3, 8, 9, 40}) {
    for (bool locals : {false, true}) {
      CVariableList list;
      for (int32_t k = 0; k < nodes; ++k) {
        SValue v = Real(k);
        list.Write(100000 + k * 37, -1, &v);  // 37 and 64 share no factor: buckets collide only past 64
      }
      SValue shared = Real(-1);
      list.Write(100000 + 64, -1, &shared);  // the bucket of 100000
      uint64_t before = CVariableList::Changes();
      if (locals) list.ClearLocals();
      else list.Clear();
      EXPECT_EQ(CVariableList::Changes() != before, !locals) << nodes;
      EXPECT_EQ(list.count, 0);
      for (int32_t k = 0; k < nodes; ++k) EXPECT_EQ(list.Find(100000 + k * 37), nullptr) << nodes << (locals ? " locals" : "");
      SValue v = Real(5);
      list.Write(100000 + 64, -1, &v);
      EXPECT_EQ(list.count, 1);
      EXPECT_EQ(list.Find(100000), nullptr);
      ASSERT_NE(list.Find(100000 + 64), nullptr);
      EXPECT_EQ(list.Find(100000 + 64)->value.value.real, 5);
    }
  }
}

// A call's locals: a short list finds or appends in place, in the order of the first stores (or appends a
// local not there yet for the store that follows), and leaves a longer list to the general way; clearing it releases each text exactly once, whether it
// holds only reals (dropped without a release each) or texts among them.
TEST_F(VariableListTest, ShortLocalsAppendInOrderAndClearReleasesTextsOnce) {
  CVariableList list;
  list.KeepOutsideTotals();  // as the pool's lists: the room kept between calls is not counted
  for (int32_t round = 0; round < 3; ++round) {
    int64_t blocks = MemoryManager::TotalBlocks();
    ASSERT_EQ(list.FindOrAddShort(100005), list.At(0));
    ASSERT_EQ(list.FindOrAddShort(100002), list.At(1));
    EXPECT_EQ(list.FindOrAddShort(100005), list.At(0));
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(Value_Kind(&list.At(1)->value), KIND_REAL);
    EXPECT_EQ(list.At(1)->value.value.real, 0);
    if (round == 1) Value_SetString(&list.At(1)->value, "text held by a local");
    ASSERT_EQ(list.FindOrAddShort(100009), list.At(2));
    ASSERT_EQ(list.FindOrAddShort(100001), list.At(3));
    EXPECT_EQ(list.FindOrAddShort(100007), nullptr);  // a fifth local goes the general way
    EXPECT_EQ(list.count, 4);
    if (round == 2) {
      SVariableNode* fifth = list.FindOrAdd(100007);
      EXPECT_EQ(fifth, list.At(4));
      Value_SetString(&list.At(4)->value, "past the inline nodes");
    }
    list.ClearLocals();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.Find(100005), nullptr);
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks) << round;
  }
  // The append for a store that follows: in order after the others, none for a local already there (a store
  // by name made it) nor past the inline nodes.
  ASSERT_EQ(list.AppendShort(100004), list.At(0));
  Value_SetReal(&list.At(0)->value, 2);
  list.FindOrAddShort(100006);
  EXPECT_EQ(list.AppendShort(100006), nullptr);
  EXPECT_EQ(list.AppendShort(100004), nullptr);
  ASSERT_EQ(list.AppendShort(100008), list.At(2));
  Value_SetReal(&list.At(2)->value, 3);
  list.FindOrAddShort(100010);
  EXPECT_EQ(list.AppendShort(100011), nullptr);
  EXPECT_EQ(list.count, 4);
  EXPECT_EQ(list.Find(100008), list.At(2));
  list.ClearLocals();
  // One local, the common count, holding a text: released once.
  int64_t blocks = MemoryManager::TotalBlocks();
  Value_SetString(&list.FindOrAddShort(100003)->value, "the only local");
  list.ClearLocals();
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
  // Past the scan limit the list keeps an index; emptied, it is short again and the short way appends to
  // it. Grown past the limit once more, it indexes again (in the room set aside) and finds every node.
  for (int32_t round = 0; round < 2; ++round) {
    for (int32_t k = 0; k <= 2 * CVariableList::kScanLimit; ++k) list.FindOrAdd(100100 + k);
    for (int32_t k = 0; k <= 2 * CVariableList::kScanLimit; ++k) ASSERT_EQ(list.Find(100100 + k), list.At(k)) << k;
    EXPECT_EQ(list.Find(100099), nullptr);
    list.ClearLocals();
    EXPECT_EQ(list.Find(100100), nullptr);
    EXPECT_EQ(list.FindOrAddShort(100105), list.At(0));
    EXPECT_EQ(list.FindOrAdd(100106), list.At(1));
    EXPECT_EQ(list.Find(100105), list.At(0)) << round;
    EXPECT_EQ(list.Find(100100), nullptr);
    list.ClearLocals();
  }
}

TEST_F(VariableListTest, CopyFromDuplicatesArraysAndIgnoresItself) {
  CVariableList source, copy;
  SValue one = Real(1), two = Real(2);
  source.Write(100000, 3, &one);
  source.Write(100001, -1, &two);
  copy.Write(100009, -1, &two);  // dropped by the copy
  copy.CopyFrom(source);
  EXPECT_EQ(copy.count, 2);
  EXPECT_EQ(copy.Find(100009), nullptr);
  // Writing into the copy's array leaves the source's alone.
  copy.Write(100000, 3, &two);
  SValue out = {};
  ASSERT_TRUE(source.Read(100000, 3, &out));
  EXPECT_EQ(out.value.real, 1);
  ASSERT_TRUE(copy.Read(100000, 3, &out));
  EXPECT_EQ(out.value.real, 2);
  copy.CopyFrom(copy);
  EXPECT_EQ(copy.count, 2);
}

TEST_F(VariableListTest, SaveFormRoundTripsByName) {
  int32_t score = Code_Variable_LookupOrAdd("score");
  int32_t name = Code_Variable_LookupOrAdd("name");
  int32_t grid = Code_Variable_LookupOrAdd("grid");
  CVariableList list;
  SValue v = Real(42);
  list.Write(score, -1, &v);
  Value_SetString(&v, "ada");
  list.Write(name, -1, &v);
  Value_Free(&v);
  v = Real(9);
  list.Write(grid, 32000 + 2, &v);

  Buffer_Standard buffer(16, BUFFER_GROW, 1);
  list.Serialise(&buffer);
  // The count comes first, as s32.
  EXPECT_EQ(buffer.data[0], 3);
  EXPECT_EQ(buffer.data[1] | buffer.data[2] | buffer.data[3], 0);

  CVariableList loaded;
  SValue stale = Real(1);
  loaded.Write(Code_Variable_LookupOrAdd("stale"), -1, &stale);
  buffer.Seek(0, 0);
  loaded.Deserialise(&buffer);
  EXPECT_EQ(loaded.count, 3);
  SValue out = {};
  ASSERT_TRUE(loaded.Read(score, -1, &out));
  EXPECT_EQ(out.value.real, 42);
  ASSERT_TRUE(loaded.Read(name, -1, &out));
  ASSERT_EQ(Value_Kind(&out), KIND_STRING);
  EXPECT_STREQ(out.value.text, "ada");
  Value_Free(&out);
  ASSERT_TRUE(loaded.Read(grid, 32000 + 2, &out));
  EXPECT_EQ(out.value.real, 9);
}

TEST_F(VariableListTest, LoadSkipsUnknownNamesWithAWarning) {
  // Saved with names that the loading game's table lacks in part.
  Buffer_Standard buffer(16, BUFFER_GROW, 1);
  SValue scratch = Real(2);
  buffer.Write(BUFFER_S32, &scratch.value);
  buffer.WriteString("gone");
  SValue text = {};
  Value_SetString(&text, "lost");
  Value_Serialise(&text, &buffer);
  Value_Free(&text);
  buffer.WriteString("kept");
  SValue five = Real(5);
  Value_Serialise(&five, &buffer);

  int32_t kept = Code_Variable_LookupOrAdd("kept");
  CVariableList list;
  buffer.Seek(0, 0);
  testing::internal::CaptureStdout();
  list.Deserialise(&buffer);
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("WARNING: Load game failed to find variable \"gone\"\n"), std::string::npos) << log;
  EXPECT_EQ(Code_Variable_Lookup("gone"), -1) << "loading adds no names";
  EXPECT_EQ(list.count, 1);
  SValue out = {};
  ASSERT_TRUE(list.Read(kept, -1, &out));
  EXPECT_EQ(out.value.real, 5);
}

TEST_F(VariableListTest, LoadStopsWhereTheDataEnds) {
  // A count far larger than the entries that follow.
  Buffer_Standard buffer(16, BUFFER_GROW, 1);
  SValue count = Real(1000000);
  buffer.Write(BUFFER_S32, &count.value);
  buffer.WriteString("a");
  SValue one = Real(1);
  Value_Serialise(&one, &buffer);
  buffer.Resize(buffer.position);
  int32_t a = Code_Variable_LookupOrAdd("a");
  CVariableList list;
  buffer.Seek(0, 0);
  list.Deserialise(&buffer);
  EXPECT_EQ(list.count, 1);
  EXPECT_NE(list.Find(a), nullptr);
}

TEST_F(VariableListTest, DebugPrintShowsNameIdAndValue) {
  int32_t hp = Code_Variable_LookupOrAdd("hp");
  CVariableList list;
  SValue v = Real(3);
  list.Write(hp, -1, &v);
  CaptureConsole console;
  list.DebugPrint(&console);
  EXPECT_EQ(console.text, "hp(100000) = 3\n");
}

}  // namespace
