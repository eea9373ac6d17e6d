// Hash, List, SLinkedList and the cARRAY family.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Platform/Hash.h"
#include "engine/core/Platform/List.h"
#include "engine/core/Platform/MemoryManager.h"
#include "engine/core/Platform/SLinkedList.h"
#include "engine/core/Platform/cARRAY.h"

namespace {

// Counts live objects so tests can see which ones a container deleted.
struct Counted {
  // Only the constructor shown raises this; a copy would not, so the tests handle Counted objects
  // by pointer or in place.
  static int live;
  int id;
  explicit Counted(int i) : id(i) { ++live; }
  ~Counted() { --live; }
};
int Counted::live = 0;

class ContainerTest : public testing::Test {
 protected:
  // live is static and would otherwise carry one test's leftovers into the next test's counts.
  void SetUp() override { Counted::live = 0; }
};

// Collects the keys in the order the iterator meets them. The loop stops at the first null value,
// so the result is complete only when the stored values are all non-null.
template <typename T>
std::vector<int32_t> hashKeysInOrder(const Hash<T>& h) {
  std::vector<int32_t> keys;
  auto it = h.Begin();
  for (T* v = it.First(); v; v = it.Next()) keys.push_back(it.GetKey());
  return keys;
}

// ---- List ----

TEST_F(ContainerTest, ListHoldsEachPointerOnceInOrderOfFirstAddition) {
  List<int> list(2);
  int a = 0, b = 0, c = 0;
  EXPECT_EQ(list.Add(&a), 0);
  EXPECT_EQ(list.Add(&a), 0);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.Add(&b), 1);
  EXPECT_EQ(list.Add(&c), 2);  // grows past the initial capacity of 2
  EXPECT_EQ(list.Add(&b), 1);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.Get(0), &a);
  EXPECT_EQ(list.Get(2), &c);
  EXPECT_EQ(list.Get(3), nullptr);
  EXPECT_EQ(list.Get(-1), nullptr);
}

// Adding &a to a full list of 2 returns its old index 0 and leaves the count at 2, yet the
// capacity goes to 4: a full list makes room even when nothing new is stored.
TEST_F(ContainerTest, ListDoublesWhenFullEvenForAListedItem) {
  List<int> list(2);
  int a = 0, b = 0;
  list.Add(&a);
  list.Add(&b);
  EXPECT_EQ(list.GetCapacity(), 2);
  EXPECT_EQ(list.Add(&a), 0);
  EXPECT_EQ(list.GetCapacity(), 4);
  EXPECT_EQ(list.GetCount(), 2);
}

TEST_F(ContainerTest, ListClearKeepsStorageAndRemoveKeepsOrder) {
  List<int> list(4);
  int v[4] = {};
  for (int& x : v) list.Add(&x);
  // Taken after the four additions, so the equality after Clear shows that emptying the list gave
  // no storage back.
  int32_t before = MemoryManager::TotalBytes();
  EXPECT_TRUE(list.Remove(&v[1]));
  EXPECT_FALSE(list.Remove(&v[1]));
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list[0], &v[0]);
  EXPECT_EQ(list[1], &v[2]);
  EXPECT_EQ(list[2], &v[3]);
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(MemoryManager::TotalBytes(), before);
  EXPECT_EQ(list.Add(&v[3]), 0);
}

TEST_F(ContainerTest, ListWithNoCapacityStillGrows) {
  List<int> list(0);
  int v[40] = {};
  for (int& x : v) list.Add(&x);
  EXPECT_EQ(list.GetCount(), 40);
  EXPECT_EQ(list.IndexOf(&v[39]), 39);
}

// ---- Hash ----

TEST_F(ContainerTest, HashCollidingKeysShareABucketInInsertionOrder) {
  Hash<int> h(512);
  int five = 5, other = 517;
  h.Insert(5, &five);
  h.Insert(517, &other);
  EXPECT_EQ(h.BucketOf(5), h.BucketOf(517));
  const Hash<int>::Bucket& b = h.buckets[5];
  ASSERT_NE(b.first, nullptr);
  EXPECT_EQ(b.first->key, 5);
  EXPECT_EQ(b.first->next->key, 517);
  EXPECT_EQ(b.last->key, 517);
  EXPECT_EQ(h.Find(517), &other);
  EXPECT_EQ(h.Find(5), &five);
  // 517 is 512 + 5 and 1029 is 2 * 512 + 5, so all three keys belong to bucket 5; Find has to
  // compare keys, not just reach a filled chain.
  EXPECT_EQ(h.Find(1029), nullptr);
  EXPECT_EQ(h.GetCount(), 2);
}

TEST_F(ContainerTest, HashDeleteOfAbsentKeyChangesNothing) {
  Hash<int> h(512);
  int v = 0;
  h.Insert(5, &v);
  int32_t bytes = MemoryManager::TotalBytes();
  // 517 shares bucket 5 with the stored key and must be refused by comparing keys; 6 meets an
  // empty bucket.
  EXPECT_FALSE(h.Delete(517, HASH_KEEP_VALUE));
  EXPECT_FALSE(h.Delete(6, HASH_KEEP_VALUE));
  EXPECT_EQ(h.GetCount(), 1);
  EXPECT_EQ(h.Find(5), &v);
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
}

TEST_F(ContainerTest, HashDuplicateKeysFindAndDeleteTheFirst) {
  Hash<int> h(16);
  int first = 1, second = 2;
  h.Insert(7, &first);
  h.Insert(7, &second);
  EXPECT_EQ(h.Find(7), &first);
  EXPECT_TRUE(h.Delete(7, HASH_KEEP_VALUE));
  EXPECT_EQ(h.Find(7), &second);
  EXPECT_TRUE(h.Delete(7, HASH_KEEP_VALUE));
  EXPECT_EQ(h.Find(7), nullptr);
  EXPECT_EQ(h.GetCount(), 0);
  EXPECT_EQ(h.buckets[7].first, nullptr);
  EXPECT_EQ(h.buckets[7].last, nullptr);
}

TEST_F(ContainerTest, HashDeleteModesDisposeOfTheValue) {
  Hash<Counted> objects(8);
  Counted kept(1);
  objects.Insert(1, &kept);
  objects.Insert(2, new Counted(2));
  EXPECT_EQ(Counted::live, 2);
  // kept is a local object, so its entry has to go without deleting the value; the heap object
  // under key 2 is destroyed with its entry. One of the two live objects remains.
  EXPECT_TRUE(objects.Delete(1, HASH_KEEP_VALUE));
  EXPECT_TRUE(objects.Delete(2, HASH_DELETE_VALUE));
  EXPECT_EQ(Counted::live, 1);

  Hash<char> blocks(8);
  // Read after the table is built, so the bucket storage counts in both totals; equality then
  // means the 100-byte block and anything Insert took are released.
  int32_t bytes = MemoryManager::TotalBytes();
  blocks.Insert(3, static_cast<char*>(MEM_ALLOC(100)));
  EXPECT_TRUE(blocks.Delete(3, HASH_RELEASE_VALUE));
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
  EXPECT_EQ(blocks.GetCount(), 0);
}

TEST_F(ContainerTest, HashIteratesByBucketThenInsertionOrder) {
  Hash<int> h(512);
  int v = 0;
  for (int32_t key : {600, 515, 1, -1, 3, 2}) h.Insert(key, &v);
  // 600 is in bucket 88, 515 and 3 share bucket 3, -1 is in bucket 511.
  EXPECT_EQ(hashKeysInOrder(h), (std::vector<int32_t>{1, 2, 515, 3, 600, -1}));
  Hash<int> empty(512);
  EXPECT_TRUE(hashKeysInOrder(empty).empty());
}

TEST_F(ContainerTest, HashWalkMayDeleteTheCurrentEntry) {
  Hash<Counted> h(4);
  for (int i = 0; i < 10; ++i) h.Insert(i, new Counted(i));
  std::vector<int> seen;
  auto it = h.Begin();
  for (Counted* c = it.First(); c; c = it.Next()) {
    seen.push_back(c->id);
    // The id is read first because this call destroys c along with its node. The following Next
    // has to go on without reading either.
    h.DeleteNode(it.GetNode(), HASH_DELETE_VALUE);
  }
  // Ten keys over 4 buckets: 0, 4, 8 share the first, then come 1, 5, 9, then 2, 6, then 3, 7.
  EXPECT_EQ(seen, (std::vector<int>{0, 4, 8, 1, 5, 9, 2, 6, 3, 7}));
  EXPECT_EQ(h.GetCount(), 0);
  EXPECT_EQ(Counted::live, 0);
}

TEST_F(ContainerTest, HashClearDisposesEveryValueAndKeepsBuckets) {
  Hash<Counted> h(512);
  for (int i = 0; i < 5; ++i) h.Insert(i * 512, new Counted(i));
  h.Clear(HASH_DELETE_VALUE);
  EXPECT_EQ(Counted::live, 0);
  EXPECT_EQ(h.GetCount(), 0);
  EXPECT_EQ(h.Find(0), nullptr);
  Counted c(9);
  // c is a local object, so the table must not delete the values it still holds when it is
  // destroyed.
  h.Insert(0, &c);
  EXPECT_EQ(h.Find(0), &c);
}

TEST_F(ContainerTest, HashBucketCountsThatAreNotPowersOfTwoStayInBounds) {
  // Counts of 0 and -4 must still give a usable table. The keys run from -5 to 14: in C++ -5 % 3
  // is -2, so a plain remainder would not do as a bucket index.
  for (int32_t n : {3, 1, 0, -4}) {
    Hash<int> h(n);
    int v[20] = {};
    for (int i = 0; i < 20; ++i) h.Insert(i - 5, &v[i]);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(h.Find(i - 5), &v[i]) << n;
    EXPECT_EQ(hashKeysInOrder(h).size(), 20u) << n;
  }
}

// ---- SLinkedList ----

TEST_F(ContainerTest, SLinkedListKeepsAdditionOrderAcrossRemovals) {
  SLinkedList<int> list;
  int v[4] = {0, 1, 2, 3};
  for (int& x : v) list.Add(&x);
  EXPECT_TRUE(list.Remove(&v[0]));
  // Removes the tail after the head. The last node has to fall back to the one for v[2], or the
  // Add below would link behind a removed node.
  EXPECT_TRUE(list.Remove(&v[3]));
  EXPECT_FALSE(list.Remove(&v[3]));
  list.Add(&v[0]);
  std::vector<int> seen;
  auto it = list.Begin();
  for (int* p = it.First(); p; p = it.Next()) seen.push_back(*p);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetFirst()->value, &v[1]);
  EXPECT_EQ(list.GetLast()->value, &v[0]);
}

TEST_F(ContainerTest, SLinkedListWalkEndsAtNullAndAllowsRemovingTheCurrent) {
  SLinkedList<int> list;
  int a = 1, b = 2;
  list.Add(&a);
  list.Add(nullptr);
  list.Add(&b);
  auto it = list.Begin();
  EXPECT_EQ(it.First(), &a);
  // The stored null looks the same as the end of the list, so a loop on the value would stop here
  // and miss b.
  EXPECT_EQ(it.Next(), nullptr);

  list.Remove(nullptr);
  int visited = 0;
  for (int* p = it.First(); p; p = it.Next()) {
    ++visited;
    // The node of p is gone before Next is called, so the iterator cannot depend on it to find b.
    list.Remove(p);
  }
  EXPECT_EQ(visited, 2);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetFirst(), nullptr);
  EXPECT_EQ(list.GetLast(), nullptr);
}

// ---- cARRAY family ----

TEST_F(ContainerTest, ClassArrayLengthZeroDeletesEveryObject) {
  cARRAY_CLASS<Counted> arr;
  arr.SetLength(4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(arr.Get(i), nullptr);  // fresh entries read zero
    if (i != 2) arr.Set(i, new Counted(i));
  }
  EXPECT_EQ(Counted::live, 3);
  arr.SetLength(0);
  EXPECT_EQ(Counted::live, 0);
  EXPECT_EQ(arr.GetLength(), 0);
  EXPECT_EQ(arr.GetData(), nullptr);
}

// Shrinking hides entries but keeps them: at length 2 all four objects stay live, and growing back
// to 4 shows the same pointers. A negative length is ignored.
TEST_F(ContainerTest, ClassArrayShrinkAndGrowKeepsTheEntries) {
  cARRAY_CLASS<Counted> arr;
  arr.SetLength(4);
  Counted* objs[4];
  for (int i = 0; i < 4; ++i) arr.Set(i, objs[i] = new Counted(i));
  arr.SetLength(2);
  EXPECT_EQ(Counted::live, 4);
  EXPECT_EQ(arr.GetLength(), 2);
  EXPECT_EQ(arr.Get(2), nullptr);  // outside the length
  arr.SetLength(4);
  EXPECT_EQ(arr.Get(2), objs[2]);
  EXPECT_EQ(arr.Get(3), objs[3]);
  arr.SetLength(2);
  arr.SetLength(-1);
  EXPECT_EQ(arr.GetLength(), 2);
  arr.SetLength(0);  // the entries held beyond the length are owned too
  EXPECT_EQ(Counted::live, 0);
}

TEST_F(ContainerTest, ClassArrayInsertAndDelete) {
  cARRAY_CLASS<Counted> arr;
  Counted* a = new Counted(1);
  Counted* b = new Counted(2);
  Counted* x = new Counted(3);
  EXPECT_TRUE(arr.InsertAt(0, a));
  EXPECT_TRUE(arr.InsertAt(1, b));
  EXPECT_TRUE(arr.InsertAt(0, x));
  ASSERT_EQ(arr.GetLength(), 3);
  EXPECT_EQ(arr[0], x);
  EXPECT_EQ(arr[1], a);
  EXPECT_EQ(arr[2], b);

  Counted* stray = new Counted(4);
  EXPECT_FALSE(arr.InsertAt(5, stray));
  EXPECT_FALSE(arr.InsertAt(-1, stray));
  // A refused insertion does not take ownership, so the caller still has to delete the object.
  delete stray;

  EXPECT_TRUE(arr.DeleteAt(1));  // deletes a
  EXPECT_EQ(Counted::live, 2);
  ASSERT_EQ(arr.GetLength(), 2);
  EXPECT_EQ(arr[0], x);
  EXPECT_EQ(arr[1], b);
  // 2 equals the length: InsertAt would accept it as an append, but there is no entry to delete.
  EXPECT_FALSE(arr.DeleteAt(2));
  EXPECT_FALSE(arr.DeleteAt(-1));
  arr.SetLength(3);
  EXPECT_EQ(arr.Get(2), nullptr);  // the slot vacated by DeleteAt does not repeat b
}

TEST_F(ContainerTest, ClassArrayInsertOverAHeldEntryReleasesIt) {
  {
    cARRAY_CLASS<Counted> arr;
    arr.SetLength(3);
    for (int i = 0; i < 3; ++i) arr.Set(i, new Counted(i));
    arr.SetLength(1);
    EXPECT_TRUE(arr.InsertAt(0, new Counted(9)));  // slot 1 is overwritten by the move
    // Objects 0, 1 and 2 plus the new 9 make four; moving 0 into slot 1 deletes the hidden object
    // 1, which leaves 9, 0 and 2.
    EXPECT_EQ(Counted::live, 3);
    EXPECT_EQ(arr.Get(0)->id, 9);
    EXPECT_EQ(arr.Get(1)->id, 0);
  }
  EXPECT_EQ(Counted::live, 0);  // the destructor releases the rest, slot 2 included
}

TEST_F(ContainerTest, NoDeleteArrayForgetsItsEntries) {
  Counted a(1), b(2);
  cARRAY_CLASS_NO_DELETE<Counted> arr;
  arr.InsertAt(0, &a);
  arr.InsertAt(1, &b);
  EXPECT_TRUE(arr.DeleteAt(0));
  EXPECT_EQ(arr.Get(0), &b);
  arr.SetLength(0);
  EXPECT_EQ(Counted::live, 2);
  EXPECT_EQ(arr.GetLength(), 0);
}

TEST_F(ContainerTest, MemoryArrayReleasesOnlyTrackedBlocks) {
  static char loaded[16] = "from the file";
  int32_t bytes = MemoryManager::TotalBytes();
  int32_t blocks = MemoryManager::TotalBlocks();
  {
    cARRAY_MEMORY names;
    names.SetLength(3);
    names.Set(0, static_cast<char*>(MEM_ALLOC(10)));
    names.Set(1, loaded);
    names.Set(2, static_cast<char*>(MEM_ALLOC(20)));
    // The entries are now the 30-byte block, the 10-byte block, loaded and the 20-byte block. The
    // first DeleteAt(1) frees the 10 bytes, the second drops loaded, and SetLength(0) frees the
    // other two.
    names.InsertAt(0, static_cast<char*>(MEM_ALLOC(30)));
    EXPECT_TRUE(names.DeleteAt(1));
    EXPECT_EQ(names.Get(1), loaded);
    EXPECT_TRUE(names.DeleteAt(1));  // not a tracked block: left alone
    names.SetLength(0);
    EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
  }
  EXPECT_STREQ(loaded, "from the file");
}

TEST_F(ContainerTest, StructureArrayStoresValuesInPlace) {
  cARRAY_STRUCTURE<int32_t> times;
  times.SetLength(2);
  EXPECT_EQ(times.Get(0), 0);
  times.Set(0, 10);
  times.Set(1, 30);
  times.InsertAt(1, 20);
  // Index 3 equals the length by now, so this appends: 10, 30 became 10, 20, 30 and now gains 40.
  times.InsertAt(3, 40);
  ASSERT_EQ(times.GetLength(), 4);
  EXPECT_EQ(std::vector<int32_t>(times.GetData(), times.GetData() + 4), (std::vector<int32_t>{10, 20, 30, 40}));
  EXPECT_TRUE(times.DeleteAt(0));
  EXPECT_EQ(times.Get(0), 20);
  EXPECT_EQ(times.Get(3), 0);
  times.SetLength(4);
  // Slot 3 held 40 before DeleteAt moved the values down; growing over it must give 0, not the old
  // value.
  EXPECT_EQ(times.Get(3), 0);
}

}  // namespace
