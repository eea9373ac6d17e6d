// Index tables, value comparison with its precision, ownership through marks (destroying and copying
// nested structures), and the calls by index of the platform code.
#include <cmath>
#include <string>
#include <vector>

#include "DSTestSupport.h"
#include "engine/code/Code_Error.h"
#include "engine/core/DataStructures/DS_Grid.h"
#include "engine/core/DataStructures/DS_List.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/DataStructures/DS_Queue.h"
#include "engine/core/DataStructures/DS_Stack.h"
#include "engine/core/VarStore/Variable_Global.h"

namespace {

using DSHandles = DSTest;

TEST_F(DSHandles, CreationTakesTheLowestFreeSlotAndTablesGrowBySixteen) {
  EXPECT_EQ(DS_StackCreate(), 0);
  EXPECT_EQ(DS_StackCreate(), 1);
  EXPECT_EQ(DS_StackCreate(), 2);
  EXPECT_TRUE(DS_StackDestroy(1));
  // The first destroy emptied the slot, so a second one for the same index finds nothing and
  // returns false.
  EXPECT_FALSE(DS_StackDestroy(1));
  EXPECT_FALSE(DS_Exists(1, DS_KIND_STACK));
  // Index 1 is the lowest free slot, so it comes back before an index 3 is ever given out. A
  // handle kept from before the destroy would now name the new stack.
  EXPECT_EQ(DS_StackCreate(), 1);
  EXPECT_TRUE(DS_Exists(1, DS_KIND_STACK));
  // Index 7 has never been handed out and -1 is out of range; both must answer false, so callers
  // can probe with any number.
  EXPECT_FALSE(DS_Exists(7, DS_KIND_STACK));
  EXPECT_FALSE(DS_Exists(-1, DS_KIND_STACK));

  int32_t count = 0;
  CDS_Stack* const* items = DS_GetStacks(&count);
  EXPECT_EQ(count, 3);
  // The block is sized for 16 pointers although only three slots are in use; the count and the
  // size of the block are separate figures.
  EXPECT_EQ(MemoryManager::BlockSize(items), 16 * sizeof(void*));
  // This fills slots 3 to 15, the rest of the first block, so that the next create has no room and
  // must enlarge the table.
  for (int i = 3; i < 16; ++i) DS_StackCreate();
  EXPECT_EQ(DS_StackCreate(), 16);  // the 17th
  // The pointer has to be fetched again, because growing the table may move it to another block.
  items = DS_GetStacks(&count);
  EXPECT_EQ(count, 17);
  EXPECT_EQ(MemoryManager::BlockSize(items), 32 * sizeof(void*));
}

TEST_F(DSHandles, EachKindHasItsOwnTableAndKindNumber) {
  struct {
    int32_t kind;
    // Maps and grids are wrapped in lambdas because their create functions take parameters; a
    // lambda without captures converts to this plain function pointer.
    int32_t (*create)();
  } kinds[] = {
      {DS_KIND_MAP, [] { return DS_MapCreate(); }},
      {DS_KIND_LIST, DS_ListCreate},
      {DS_KIND_STACK, DS_StackCreate},
      {DS_KIND_QUEUE, DS_QueueCreate},
      {DS_KIND_GRID, [] { return DS_GridCreate(2, 2); }},
      {DS_KIND_PRIORITY, DS_PriorityCreate},
  };
  for (auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    // Each kind starts at 0. With one numbering shared by all the kinds, the second create would
    // already return 1.
    EXPECT_EQ(k.create(), 0);
    EXPECT_TRUE(DS_Exists(0, k.kind));
    EXPECT_FALSE(DS_Exists(1, k.kind));
  }
  // Index 0 is taken in all six tables at this point, so only the kind numbers 0 and 7 can make
  // these two answers false.
  EXPECT_FALSE(DS_Exists(0, 0));
  EXPECT_FALSE(DS_Exists(0, 7));
  EXPECT_NE(DS_MapAt(0), nullptr);
  EXPECT_NE(DS_GridAt(0), nullptr);
  EXPECT_EQ(DS_GridAt(0)->width, 2);
  EXPECT_TRUE(DS_GridDestroy(0));
  EXPECT_TRUE(DS_ListDestroy(0));
  EXPECT_TRUE(DS_QueueDestroy(0));
  EXPECT_TRUE(DS_PriorityDestroy(0));
  EXPECT_TRUE(DS_MapDestroy(0));
  EXPECT_EQ(DS_ListAt(0), nullptr);
}

TEST_F(DSHandles, MapNewIndexReservesAnEmptySlotForTheCallerToFill) {
  DS_MapCreate();
  int32_t index = DS_MapNewIndex();
  EXPECT_EQ(index, 1);
  // The index is handed out while its slot is still null, so the map doesn't exist for other
  // callers until DS_MapPlace fills the slot.
  EXPECT_FALSE(DS_Exists(index, DS_KIND_MAP));
  auto* map = new CDS_Map(16);
  EXPECT_TRUE(DS_MapPlace(index, map));
  EXPECT_EQ(DS_MapAt(index), map);
  auto* other = new CDS_Map(16);
  // Placing fails for a slot that is already filled (1) and for an index beyond the table's count
  // (5). After a refusal the map still belongs to the caller, which is why only this one is
  // deleted here.
  EXPECT_FALSE(DS_MapPlace(index, other));
  EXPECT_FALSE(DS_MapPlace(5, other));
  delete other;
}

TEST_F(DSHandles, MapDestroyReportsAMissingIndex) {
  {
    CapturedLog log;
    EXPECT_FALSE(DS_MapDestroy(3));
    bool reported = false;
    // The report may span several log lines, so a match in any one of them is enough.
    for (const auto& line : log.lines)
      reported |= line.find("Data structure with index does not exist.") != std::string::npos;
    EXPECT_TRUE(reported);
  }
  // The report also records the error and lists the global variables.
  Error_ResetState();
  Variable_Free();
}

// ---- Comparison ----

struct CompareCase {
  const char* name;
  double precision;
  // Fills two fresh operands. It runs after the precision is set, and each case works on its own
  // pair.
  void (*make)(Val& a, Val& b);
  int32_t expected;
};

void reals(Val& a, double x, Val& b, double y) {
  Value_SetReal(a.p(), x);
  Value_SetReal(b.p(), y);
}

// Two plain reals are compared as floats, and they are equal when their difference is below the
// precision. 16777217 rounds to 16777216 as a float, so that pair is equal even at 1e-30. With
// precision 0 a difference of 0 is not below 0, so 1 against 1 gives 1. 1e300 becomes infinity as
// a float, and infinity minus infinity is NaN, which passes no test and also ends in 1.
TEST_F(DSHandles, CompareValuesFollowsKindsAndSinglePrecision) {
  const CompareCase cases[] = {
      {"below", 1e-8, [](Val& a, Val& b) { reals(a, 1, b, 2); }, -1},
      {"above", 1e-8, [](Val& a, Val& b) { reals(a, 2, b, 1); }, 1},
      {"same float", 1e-8, [](Val& a, Val& b) { reals(a, 0.1, b, 0.1 + 1e-9); }, 0},
      {"2^24 and 2^24+1", 1e-30, [](Val& a, Val& b) { reals(a, 16777216.0, b, 16777217.0); }, 0},
      {"within epsilon", 0.5, [](Val& a, Val& b) { reals(a, 1, b, 1.4); }, 0},
      {"precision 0, equal", 0, [](Val& a, Val& b) { reals(a, 1, b, 1); }, 1},
      {"precision 0, below", 0, [](Val& a, Val& b) { reals(a, 1, b, 2); }, -1},
      {"real below string", 1e-8,
       [](Val& a, Val& b) {
         // Between a real and a string the kind alone decides: the real comes first whatever the
         // number or the text.
         Value_SetReal(a.p(), 5);
         Value_SetString(b.p(), "a");
       },
       -1},
      {"string above real", 1e-8,
       [](Val& a, Val& b) {
         Value_SetString(a.p(), "a");
         Value_SetReal(b.p(), 5);
       },
       1},
      {"strings", 1e-8,
       [](Val& a, Val& b) {
         Value_SetString(a.p(), "abc");
         Value_SetString(b.p(), "abd");
       },
       -1},
      {"equal strings", 1e-8,
       [](Val& a, Val& b) {
         Value_SetString(a.p(), "x");
         Value_SetString(b.p(), "x");
       },
       0},
      {"unsigned bytes", 1e-8,
       [](Val& a, Val& b) {
         // Byte 0xC3 is 195 unsigned, above the 97 of "a". Compared as signed char it would be -61
         // and sort first.
         Value_SetString(a.p(), "\xC3");
         Value_SetString(b.p(), "a");
       },
       1},
      {"no text", 1e-8,
       [](Val& a, Val& b) {
         // A string without text gives 1 on either side, as the next case shows. The result is
         // therefore not reversed when the operands are swapped, and a sort can't count on that.
         Value_SetString(a.p(), nullptr);
         Value_SetString(b.p(), "a");
       },
       1},
      {"no text, other side", 1e-8,
       [](Val& a, Val& b) {
         Value_SetString(a.p(), "a");
         Value_SetString(b.p(), nullptr);
       },
       1},
      {"arrays", 1e-8,
       [](Val& a, Val& b) {
         // Only the kind is set. Two arrays have no order, and 1 is the answer for such pairs too,
         // so a result of 1 does not always mean "greater".
         a.v.kind = KIND_ARRAY;
         b.v.kind = KIND_ARRAY;
       },
       1},
      {"marked real is no plain real", 1e-8,
       [](Val& a, Val& b) {
         // The mark is a bit in the kind field, so the same number 1 with and without it counts as
         // two different kinds of value and never as equal.
         Val::Marked(a, 1, VALUE_FLAG_DS_MAP);
         Value_SetReal(b.p(), 1);
       },
       1},
      {"plain real below a marked one", 1e-8,
       [](Val& a, Val& b) {
         Value_SetReal(a.p(), 1);
         Val::Marked(b, 1, VALUE_FLAG_DS_LIST);
       },
       -1},
      {"beyond the float range", 1e-8, [](Val& a, Val& b) { reals(a, 1e300, b, 1e300); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The precision is a global setting, so it must be set again for each case before the
    // comparison.
    DS_SetPrecision(c.precision);
    Val a, b;
    c.make(a, b);
    EXPECT_EQ(DS_CompareValues(a.get(), b.get()), c.expected);
  }
}

TEST_F(DSHandles, PrecisionIsTheMagnitudeGiven) {
  // Other tests here change this setting, so the expectation holds only if every test starts from
  // the default.
  EXPECT_EQ(DS_GetPrecision(), 1e-8);
  DS_SetPrecision(-0.25);
  EXPECT_EQ(DS_GetPrecision(), 0.25);
}

TEST_F(DSHandles, CopyOutDropsOwnershipMarks) {
  Val marked, out;
  // A mark is a flag beside KIND_REAL in the kind field, and the number is the index of the owned
  // structure. Two flags are set at once to show that both are dropped.
  Val::Marked(marked, 4, VALUE_FLAG_DS_MAP | VALUE_FLAG_DS_LIST);
  DS_CopyOut(out.p(), marked.get());
  // The kind must be exactly KIND_REAL: the receiver gets the index as a number, without the
  // ownership that would destroy the structure along with the value.
  EXPECT_EQ(out.v.kind, static_cast<uint32_t>(KIND_REAL));
  EXPECT_EQ(out.v.value.real, 4);
}

// ---- Ownership ----

// A list at a new index holding marked reals for the given (flag, index) pairs.
int32_t listOwning(std::initializer_list<std::pair<uint32_t, int32_t>> owned) {
  // Flag and index are stored as given, without a look at the tables. A pair may thus repeat an
  // index or name one where nothing exists, and tests below use both.
  int32_t index = DS_ListCreate();
  for (auto [flag, nested] : owned) {
    Val v;
    Val::Marked(v, nested, flag);
    DS_ListAt(index)->Add(v.get());
  }
  return index;
}

// The map must already exist, since the result of DS_MapAt is used unchecked.
void mapOwning(int32_t map, const char* key, uint32_t flag, int32_t nested) {
  Val k(key), v;
  Val::Marked(v, nested, flag);
  DS_MapAt(map)->Add(k.get(), v.get());
}

TEST_F(DSHandles, ClearingAContainerDestroysWhatItsMarksOwn) {
  int32_t map = DS_MapCreate();
  int32_t list = listOwning({{VALUE_FLAG_DS_MAP, map}});
  // Clear reads each mark: the flag picks the table and the number picks the index in it.
  DS_ListAt(list)->Clear();
  EXPECT_FALSE(DS_Exists(map, DS_KIND_MAP));
  EXPECT_EQ(DS_MapCreate(), map);  // the slot is free again

  int32_t owner = DS_MapCreate();
  // The lists get indices 1 to 3, because the list made above still holds 0. The mark below relies
  // on index 3 existing.
  for (int i = 0; i < 3; ++i) DS_ListCreate();
  mapOwning(owner, "a", VALUE_FLAG_DS_LIST, 3);
  Val key("a");
  EXPECT_TRUE(DS_MapAt(owner)->Delete(key.get()));
  EXPECT_TRUE(DS_Exists(3, DS_KIND_LIST));  // Delete leaves it
  // Delete removed the entry together with its mark, so the list has to be marked again before
  // Clear can find it.
  mapOwning(owner, "a", VALUE_FLAG_DS_LIST, 3);
  DS_MapAt(owner)->Clear();
  EXPECT_FALSE(DS_Exists(3, DS_KIND_LIST));
  EXPECT_TRUE(DS_Exists(owner, DS_KIND_MAP));
}

TEST_F(DSHandles, DestroyingWalksNestedStructuresOnceEach) {
  int32_t inner = DS_ListCreate();
  int32_t middle = DS_MapCreate();
  // Inner is list 0, middle is map 0 and top will be list 1. Equal numbers occur in different
  // tables, so the walk must go by the flag as well as by the index.
  mapOwning(middle, "l", VALUE_FLAG_DS_LIST, inner);
  // The top list names the same map twice: it goes once, and nothing else is touched.
  int32_t top = listOwning({{VALUE_FLAG_DS_MAP, middle}, {VALUE_FLAG_DS_MAP, middle}});
  // This is map 1, which no mark names; it shows that the walk destroys only what can be reached
  // from the top list.
  int32_t bystander = DS_MapCreate();
  EXPECT_TRUE(DS_ListDestroy(top));
  EXPECT_FALSE(DS_Exists(top, DS_KIND_LIST));
  EXPECT_FALSE(DS_Exists(middle, DS_KIND_MAP));
  EXPECT_FALSE(DS_Exists(inner, DS_KIND_LIST));
  EXPECT_TRUE(DS_Exists(bystander, DS_KIND_MAP));
}

TEST_F(DSHandles, ClearingAMapPastItsSmallFormDestroysEveryOwnedStructure) {
  // 40 keys, two of one CRC-32 ("plumless", "buckeroo"), each owning a list of its own; one more list
  // is owned twice and the map also holds itself. Texts of keys and values are freed with their entries.
  int32_t owner = DS_MapCreate();
  std::vector<int32_t> lists;
  std::vector<std::string> keys = {"plumless", "buckeroo"};
  for (int i = 0; i < 38; ++i) keys.push_back("k" + std::to_string(i));
  for (const std::string& k : keys) {
    lists.push_back(DS_ListCreate());
    mapOwning(owner, k.c_str(), VALUE_FLAG_DS_LIST, lists.back());
  }
  int32_t shared = DS_ListCreate();
  mapOwning(owner, "shared 1", VALUE_FLAG_DS_LIST, shared);
  mapOwning(owner, "shared 2", VALUE_FLAG_DS_LIST, shared);
  // Clear follows this mark back to the map being cleared. It must not destroy that map, which has
  // to remain usable afterwards.
  mapOwning(owner, "self", VALUE_FLAG_DS_MAP, owner);
  Val textKey("text"), text("a value's text");
  DS_MapAt(owner)->Add(textKey.get(), text.get());
  int32_t bystander = DS_ListCreate();
  DS_MapAt(owner)->Clear();
  ASSERT_TRUE(DS_Exists(owner, DS_KIND_MAP));
  EXPECT_EQ(DS_MapAt(owner)->Size(), 0);
  // Had the two keys with one checksum been taken for the same key, one of their lists would have
  // no mark in the map and would still exist here.
  for (int32_t l : lists) EXPECT_FALSE(DS_Exists(l, DS_KIND_LIST)) << l;
  EXPECT_FALSE(DS_Exists(shared, DS_KIND_LIST));
  EXPECT_TRUE(DS_Exists(bystander, DS_KIND_LIST));
  // Refilled and destroyed, it takes what it owns again.
  int32_t again = DS_ListCreate();
  // All forty entries now own the same list, so the destroy meets forty marks for it and may free
  // it only once.
  for (const std::string& k : keys) mapOwning(owner, k.c_str(), VALUE_FLAG_DS_LIST, again);
  EXPECT_TRUE(DS_MapDestroy(owner));
  EXPECT_FALSE(DS_Exists(again, DS_KIND_LIST));
  EXPECT_TRUE(DS_Exists(bystander, DS_KIND_LIST));
}

TEST_F(DSHandles, AContainerThatHoldsItselfClearsAndDestroys) {
  int32_t self = DS_ListCreate();
  Val mark;
  Val::Marked(mark, self, VALUE_FLAG_DS_LIST);
  DS_ListAt(self)->Add(mark.get());
  DS_ListAt(self)->Clear();
  ASSERT_TRUE(DS_Exists(self, DS_KIND_LIST));
  EXPECT_EQ(DS_ListAt(self)->Size(), 0);

  // The clear emptied the list, so the mark goes in again to have the cycle in place for the
  // destroy.
  DS_ListAt(self)->Add(mark.get());
  EXPECT_TRUE(DS_ListDestroy(self));
  EXPECT_FALSE(DS_Exists(self, DS_KIND_LIST));

  // A cycle through a map.
  int32_t list = DS_ListCreate();
  int32_t map = DS_MapCreate();
  mapOwning(map, "back", VALUE_FLAG_DS_LIST, list);
  Val toMap;
  Val::Marked(toMap, map, VALUE_FLAG_DS_MAP);
  DS_ListAt(list)->Add(toMap.get());
  // The walk goes from the map to the list and from there back to the map, which is already being
  // destroyed; it must stop there and not free it twice.
  EXPECT_TRUE(DS_MapDestroy(map));
  EXPECT_FALSE(DS_Exists(list, DS_KIND_LIST));
}

TEST_F(DSHandles, DeepNestingIsWalkedWithoutRecursion) {
  // A recursive walk would need a stack frame for each of these levels.
  constexpr int kDepth = 20000;
  int32_t first = DS_ListCreate();
  int32_t previous = first;
  for (int i = 1; i < kDepth; ++i) {
    int32_t next = DS_ListCreate();
    Val mark;
    Val::Marked(mark, next, VALUE_FLAG_DS_LIST);
    // Each list holds one mark for the next, so list 0 owns list 1 and so on up to 19,999.
    DS_ListAt(previous)->Add(mark.get());
    previous = next;
  }
  int32_t copy = DS_ListCreate();
  // The target list has index 20,000. Its single value leads down the whole chain, so the copy
  // adds 19,999 more lists: 20,000 + 1 + 19,999 = 40,000.
  DS_ListAt(copy)->Copy(DS_ListAt(first));
  int32_t count = 0;
  DS_GetLists(&count);
  EXPECT_EQ(count, 2 * kDepth);  // the copy and copies of the other 19,999
  EXPECT_TRUE(DS_ListDestroy(first));
  EXPECT_FALSE(DS_Exists(previous, DS_KIND_LIST));
  EXPECT_TRUE(DS_Exists(kDepth + 1, DS_KIND_LIST));  // the copies are separate
  EXPECT_TRUE(DS_ListDestroy(copy));
  // The count was taken before the two destroys, so the loop covers every index either chain used.
  for (int32_t i = 0; i < count; ++i) EXPECT_FALSE(DS_Exists(i, DS_KIND_LIST)) << i;
}

TEST_F(DSHandles, CopiesOwnCopiesOfTheNestedStructures) {
  int32_t nested = DS_MapCreate();
  Val key("k"), value(7.0);
  DS_MapAt(nested)->Add(key.get(), value.get());
  int32_t source = listOwning({{VALUE_FLAG_DS_MAP, nested}, {VALUE_FLAG_DS_MAP, nested}});
  int32_t copy = DS_ListCreate();
  DS_ListAt(copy)->Copy(DS_ListAt(source));

  const SValue* a = DS_ListAt(copy)->FindValue(0);
  const SValue* b = DS_ListAt(copy)->FindValue(1);
  ASSERT_TRUE(DS_IsMarked(a));
  // The number in a marked value is the index of the new map, which differs from the source's.
  int32_t copied = static_cast<int32_t>(a->value.real);
  EXPECT_NE(copied, nested);
  EXPECT_EQ(b->value.real, copied);  // one copy for the structure named twice
  ASSERT_NE(DS_MapAt(copied), nullptr);
  EXPECT_EQ(realOf(&DS_MapAt(copied)->Find(key.get())->value), 7);

  // The source takes only its own map with it. If both lists had shared one, this destroy would
  // leave the copy with a dangling mark.
  EXPECT_TRUE(DS_ListDestroy(source));
  EXPECT_FALSE(DS_Exists(nested, DS_KIND_MAP));
  EXPECT_TRUE(DS_Exists(copied, DS_KIND_MAP));
  EXPECT_TRUE(DS_ListDestroy(copy));
  EXPECT_FALSE(DS_Exists(copied, DS_KIND_MAP));
}

TEST_F(DSHandles, MapCopiesOwnCopiesToo) {
  int32_t list = DS_ListCreate();
  Val one(1.0);
  DS_ListAt(list)->Add(one.get());
  int32_t source = DS_MapCreate();
  mapOwning(source, "l", VALUE_FLAG_DS_LIST, list);
  // The target is created with another size argument than the source, so Copy can't count on both
  // maps having the same layout.
  int32_t copy = DS_MapCreate(8);
  DS_MapAt(copy)->Copy(DS_MapAt(source));
  Val key("l");
  const SValue* v = &DS_MapAt(copy)->Find(key.get())->value;
  ASSERT_TRUE(DS_IsMarked(v));
  int32_t copied = static_cast<int32_t>(v->value.real);
  EXPECT_NE(copied, list);
  EXPECT_EQ(DS_ListAt(copied)->Size(), 1);
  EXPECT_TRUE(DS_MapDestroy(source));
  EXPECT_TRUE(DS_MapDestroy(copy));
  EXPECT_FALSE(DS_Exists(list, DS_KIND_LIST));
  EXPECT_FALSE(DS_Exists(copied, DS_KIND_LIST));
}

TEST_F(DSHandles, CopyingSelfHoldingAndSelfContainingStructuresEnds) {
  // A list holding itself: the copy holds a copy that holds itself.
  int32_t self = DS_ListCreate();
  Val mark;
  Val::Marked(mark, self, VALUE_FLAG_DS_LIST);
  DS_ListAt(self)->Add(mark.get());
  int32_t copy = DS_ListCreate();
  DS_ListAt(copy)->Copy(DS_ListAt(self));
  // With self at 0 and copy at 1, this is a third list. The copied mark names it, and its own mark
  // must name itself and neither the source nor the outer copy.
  int32_t inner = static_cast<int32_t>(DS_ListAt(copy)->FindValue(0)->value.real);
  ASSERT_NE(DS_ListAt(inner), nullptr);
  EXPECT_EQ(DS_ListAt(inner)->FindValue(0)->value.real, inner);

  // Copying a list onto one it owns: the owned list first gets its own old contents as a copy.
  int32_t outer = DS_ListCreate();
  int32_t owned = DS_ListCreate();
  Val two(2.0);
  DS_ListAt(owned)->Add(two.get());
  Val toOwned;
  Val::Marked(toOwned, owned, VALUE_FLAG_DS_LIST);
  DS_ListAt(outer)->Add(toOwned.get());
  // The nested list has to be copied before the target is emptied. The mark in outer names owned,
  // so clearing first would lose the 2 before it could be copied.
  DS_ListAt(owned)->Copy(DS_ListAt(outer));
  const SValue* held = DS_ListAt(owned)->FindValue(0);
  ASSERT_TRUE(DS_IsMarked(held));
  int32_t oldContents = static_cast<int32_t>(held->value.real);
  EXPECT_EQ(realOf(DS_ListAt(oldContents)->FindValue(0)), 2);

  DS_ListAt(copy)->Copy(DS_ListAt(copy));  // onto itself: nothing changes
  EXPECT_EQ(DS_ListAt(copy)->Size(), 1);

  // Three destroys are enough: copy takes its inner list along, and outer takes owned, which in
  // turn takes the list with the old contents.
  EXPECT_TRUE(DS_ListDestroy(self));
  EXPECT_TRUE(DS_ListDestroy(copy));
  EXPECT_TRUE(DS_ListDestroy(outer));
  int32_t count = 0;
  DS_GetLists(&count);
  for (int32_t i = 0; i < count; ++i) EXPECT_FALSE(DS_Exists(i, DS_KIND_LIST)) << i;
}

TEST_F(DSHandles, ACopiedDanglingMarkBecomesAPlainReal) {
  // No map has index 5. Were the mark kept in the copy, clearing the copy could destroy an
  // unrelated map created at that index later.
  int32_t source = listOwning({{VALUE_FLAG_DS_MAP, 5}});
  int32_t copy = DS_ListCreate();
  DS_ListAt(copy)->Copy(DS_ListAt(source));
  const SValue* v = DS_ListAt(copy)->FindValue(0);
  EXPECT_EQ(v->kind, static_cast<uint32_t>(KIND_REAL));
  EXPECT_EQ(v->value.real, 5);
}

// ---- Calls by index ----

TEST_F(DSHandles, QueueCallsByIndex) {
  int32_t q = DS_QueueCreate();
  // An entry with text is queued as a string and its number is ignored; without text the number is
  // queued.
  SDSQueueValue values[] = {{1.5, nullptr}, {0, "text"}};
  DS_QueueEnqueueValues(q, 2, values);
  EXPECT_EQ(DS_QueueSize(q), 2);
  Val out;
  DS_QueueDequeue(q, out.p());
  EXPECT_EQ(realOf(out.get()), 1.5);
  // The dequeued value belongs to the caller, so it is freed before the variable is used for the
  // next one.
  Value_Free(out.p());
  DS_QueueDequeue(q, out.p());
  EXPECT_EQ(textOf(out.get()), "text");
  Value_Free(out.p());
  // The queue is empty by now, and an empty queue yields the real 0.
  DS_QueueDequeue(q, out.p());
  EXPECT_EQ(realOf(out.get()), 0);
  DS_QueueEnqueueValues(q, 2, values);
  DS_QueueClear(q);
  EXPECT_EQ(DS_QueueSize(q), 0);

  // With an index that names no queue, enqueue and clear do nothing, the size is 0 and dequeue
  // still writes a real 0.
  DS_QueueEnqueueValues(-1, 2, values);
  DS_QueueClear(-1);
  EXPECT_EQ(DS_QueueSize(-1), 0);
  DS_QueueDequeue(-1, out.p());
  EXPECT_EQ(realOf(out.get()), 0);
}

TEST_F(DSHandles, MapCreateFromEntriesBuildsAnEventMap) {
  int32_t index = DS_MapCreateFromEntries(
      {{"id", 5, nullptr}, {"status", 1, nullptr}, {"url", 0, "http://x"}, {"id", 9, nullptr}, {nullptr, 3, nullptr}});
  CDS_Map* map = DS_MapAt(index);
  ASSERT_NE(map, nullptr);
  // Five entries make four keys: the second "id" is not added, while the entry with a null name is
  // kept.
  EXPECT_EQ(map->Size(), 4);
  Val id("id"), status("status"), url("url"), none;
  // A null name becomes a string key without text, so the lookup needs a key of that form and not
  // an empty string.
  Value_SetString(none.p(), nullptr);
  EXPECT_EQ(realOf(&map->Find(id.get())->value), 5);  // a repeated key keeps its first value
  EXPECT_EQ(realOf(&map->Find(status.get())->value), 1);
  EXPECT_EQ(textOf(&map->Find(url.get())->value), "http://x");
  EXPECT_EQ(realOf(&map->Find(none.get())->value), 3);
  EXPECT_TRUE(DS_MapDestroy(index));
}

}  // namespace
