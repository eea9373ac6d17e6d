// Walks by key (find first/next, last/previous) mixed with finds, stores, deletions and additions: each
// answer is checked against a scan of the map's iteration order, so a walk's remembered place never gives
// a node that a lookup from scratch would not. Long walks of large maps, which write the nodes down in
// iteration order, follow the order a map's buckets give. And a large map cleared gives back all it holds.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "DSTestSupport.h"
#include "engine/core/Base/Digest.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

using DSMapWalk = DSTest;

// The keys the walks and lookups use: texts that begin alike, two texts of one CRC-32, the empty text and
// a string without text (distinct keys that a walk matches alike), both zeros and some reals.
// Without the string without text (as "y" instead), no two keys ever match exactly.
void makeKey(int i, SValue* out, bool withoutText) {
  static const char* const kTexts[] = {"k1", "k10", "k100", "k1000", "plumless", "buckeroo", "", "x"};
  constexpr int kTextCount = sizeof kTexts / sizeof kTexts[0];
  static const double kReals[] = {0.0, -0.0, 2.5, 3.25, 1e-300};
  if (i < kTextCount) return Value_SetString(out, kTexts[i]);
  if (i == kTextCount) return withoutText ? Value_SetStringOwned(out, nullptr) : Value_SetString(out, "y");
  Value_SetReal(out, kReals[i - kTextCount - 1]);
}
constexpr int kPool = 14;

std::vector<MapNode*> nodesInOrder(const CDS_Map& map) {
  std::vector<MapNode*> nodes;
  for (MapNode* n = map.table.First(); n; n = n->next) nodes.push_back(n);
  return nodes;
}

// What Find gives, by a scan: the first entry of the key's hash and kind equal to it.
const MapEntry* scanFind(const CDS_Map& map, const SValue* key) {
  uint32_t h = DS_MapKeyHash(key);
  for (MapNode* n : nodesInOrder(map))
    if (n->hash() == h && Value_Kind(&n->entry.key) == Value_Kind(key) && Value_Equal(&n->entry.key, key))
      return &n->entry;
  return nullptr;
}

// What a walk step gives, by a scan: the neighbour of the first exact match (of the key's own zero
// first, when both zeros are keys).
const SValue* scanStep(const CDS_Map& map, const SValue* key, bool forward) {
  std::vector<MapNode*> nodes = nodesInOrder(map);
  int at = -1;
  for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
    const SValue* k = &nodes[i]->entry.key;
    if (!MapKeysMatch(k, key)) continue;
    bool sameBits = Value_Kind(k) != KIND_REAL || k->value.bits == key->value.bits;
    if (sameBits) {
      at = i;
      break;
    }
    if (at < 0) at = i;
  }
  if (at < 0) return nullptr;
  int to = forward ? at + 1 : at - 1;
  return to >= 0 && to < static_cast<int>(nodes.size()) ? &nodes[to]->entry.key : nullptr;
}

// Seeded runs of mixed operations on grown maps, two walks going at once, one forward and one backward:
// real keys placed by value, all keys by hash once a crowd of reals has turned the index, one bucket, the
// empty text beside a string without text, and a map read from a text that names a key twice.
TEST_F(DSMapWalk, StepsAndLookupsAgreeWithAScanThroughChanges) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    CDS_Map map(seed == 4 ? 1 : 64);
    bool withoutText = seed >= 5;
    for (int i = 0; i < 40; ++i) {
      Val k(("filler" + std::to_string(i)).c_str()), v(-1.0);
      map.Add(k.get(), v.get());
    }
    if (seed == 3)
      for (int i = 0; i < 300; ++i) {
        Val k(1000.0 + i * 1e-9), v(-2.0);
        map.Add(k.get(), v.get());
      }
    for (int i = 0; i < kPool; ++i) {
      Val k, v(static_cast<double>(i));
      makeKey(i, k.p(), withoutText);
      map.Add(k.get(), v.get());
    }
    ASSERT_EQ(map.Size(), 40 + kPool + (seed == 3 ? 300 : 0));
    ASSERT_EQ(map.table.Scattered(), seed == 3);
    if (seed == 5) {
      // "1:6B31:4000" names "k1" a second time.
      char* text = nullptr;
      map.WriteToString(&text);
      std::string twice = std::string(text) + ",1:6B31:4000";
      MEM_FREE(text);
      ASSERT_TRUE(map.ReadFromString(twice.c_str()));
      ASSERT_EQ(map.Size(), 40 + kPool + 1);
    }
    std::mt19937 random(seed);
    Val walks[2];
    Value_Copy(walks[0].p(), map.FindFirst());
    Value_Copy(walks[1].p(), map.FindLast());
    for (int step = 0; step < 1000; ++step) {
      int which = static_cast<int>(random() % 2);
      Val key, value(static_cast<double>(step));
      makeKey(static_cast<int>(random() % kPool), key.p(), withoutText);
      switch (random() % 6) {
        case 0: {
          const SValue* expected = scanStep(map, walks[which].get(), which == 0);
          const SValue* got = which == 0 ? map.FindNext(walks[which].get()) : map.FindPrevious(walks[which].get());
          ASSERT_EQ(got, expected) << seed << " step " << step;
          if (got)
            Value_Copy(walks[which].p(), got);
          else
            Value_Copy(walks[which].p(), which == 0 ? map.FindFirst() : map.FindLast());
          break;
        }
        case 1:
          ASSERT_EQ(map.Find(walks[which].get()), scanFind(map, walks[which].get())) << seed << " step " << step;
          for (int i = 0; i < kPool; ++i) {
            Val any;
            makeKey(i, any.p(), withoutText);
            ASSERT_EQ(map.Find(any.get()), scanFind(map, any.get())) << seed << " step " << step << " key " << i;
          }
          break;
        case 2: {
          const MapEntry* expected = scanFind(map, walks[which].get());
          bool replaced = map.Replace(walks[which].get(), value.get());
          ASSERT_EQ(replaced, expected != nullptr) << seed << " step " << step;
          ASSERT_EQ(realOf(&scanFind(map, walks[which].get())->value), step);
          break;
        }
        case 3:
          map.Set(key.get(), value.get());
          ASSERT_EQ(realOf(&scanFind(map, key.get())->value), step);
          break;
        case 4: {
          const SValue* victim = random() % 2 ? key.get() : walks[which].get();
          bool present = scanFind(map, victim) != nullptr;
          ASSERT_EQ(map.Delete(victim), present) << seed << " step " << step;
          break;
        }
        default:
          map.Add(key.get(), value.get());
          break;
      }
    }
  }
}

std::vector<std::string> keyTexts(const std::vector<MapNode*>& nodes) {
  std::vector<std::string> texts;
  for (const MapNode* n : nodes) texts.push_back(n->entry.key.value.text);
  return texts;
}

// Walks forward (or backward) from the key given to the end, the keys given in order.
std::vector<std::string> walkOn(const CDS_Map& map, const SValue* from, bool forward, int steps = -1) {
  std::vector<std::string> texts;
  for (const SValue* k = from; k && steps-- != 0; k = forward ? map.FindNext(k) : map.FindPrevious(k))
    texts.push_back(k->value.text);
  return texts;
}

// The keys in the order a map of that many buckets gives them: by the bucket of their CRC-32, each
// bucket in the order of addition.
std::vector<std::string> bucketOrder(std::vector<std::string> keys, uint32_t buckets) {
  std::stable_sort(keys.begin(), keys.end(), [&](const std::string& a, const std::string& b) {
    return (CRC32_String(a.c_str()) & (buckets - 1)) < (CRC32_String(b.c_str()) & (buckets - 1));
  });
  return keys;
}

// Large maps of few buckets, of the default count, and of so many that their bucket ends are kept in a
// tree; short keys inside their nodes and long keys and values in blocks of their own. A whole walk each
// way, then a walk interrupted by a value replaced (the written order stays), by an addition and a
// deletion (it goes, and is written again later), and by a step from a key away from the walk.
TEST_F(DSMapWalk, LongWalksOfLargeMapsFollowTheBucketOrderThroughChanges) {
  constexpr int kKeys = 5000;
  for (int32_t buckets : {4, 4096, 1 << 22}) {
    SCOPED_TRACE(buckets);
    CDS_Map map(buckets);
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) {
      keys.push_back(i % 7 ? "k" + std::to_string(i) : "a long key of more than forty bytes, number " + std::to_string(i));
      Val k(keys.back().c_str()), v;
      if (i % 5)
        Value_SetReal(v.p(), i);
      else
        Value_SetString(v.p(), ("value " + std::to_string(i)).c_str());
      map.Add(k.get(), v.get());
    }
    std::vector<std::string> order = bucketOrder(keys, static_cast<uint32_t>(buckets));
    ASSERT_EQ(walkOn(map, map.FindFirst(), true), order);
    ASSERT_NE(map.table.WalkOrder(), nullptr);
    std::vector<MapNode*> nodes = nodesInOrder(map);
    ASSERT_TRUE(std::equal(nodes.begin(), nodes.end(), map.table.WalkOrder()));
    std::vector<std::string> backward = walkOn(map, map.FindLast(), false);
    std::reverse(backward.begin(), backward.end());
    ASSERT_EQ(backward, order);

    Val at;
    Value_Copy(at.p(), map.FindFirst());
    for (int step = 0; step < 1000; ++step) Value_Copy(at.p(), map.FindNext(at.get()));
    ASSERT_EQ(at.get()->value.text, order[1000]);
    Val replacement(-1.0);
    ASSERT_TRUE(map.Replace(at.get(), replacement.get()));
    ASSERT_NE(map.table.WalkOrder(), nullptr);
    Val added("k-added"), gone(order[2000].c_str()), one(1.0);
    ASSERT_TRUE(map.Add(added.get(), one.get()));
    ASSERT_EQ(map.table.WalkOrder(), nullptr);
    ASSERT_TRUE(map.Delete(gone.get()));
    nodes = nodesInOrder(map);
    auto here = std::find_if(nodes.begin(), nodes.end(), [&](MapNode* n) { return MapKeysMatch(&n->entry.key, at.get()); });
    ASSERT_EQ(walkOn(map, at.get(), true), keyTexts(std::vector<MapNode*>(here, nodes.end())));
    ASSERT_NE(map.table.WalkOrder(), nullptr);
    ASSERT_TRUE(std::equal(nodes.begin(), nodes.end(), map.table.WalkOrder()));

    // From the middle of a written walk, a step from a key elsewhere, and on backward from there.
    Value_Copy(at.p(), map.FindLast());
    for (int step = 0; step < 100; ++step) Value_Copy(at.p(), map.FindPrevious(at.get()));
    Val elsewhere(order[40].c_str());
    auto there = std::find_if(nodes.begin(), nodes.end(), [&](MapNode* n) { return MapKeysMatch(&n->entry.key, elsewhere.get()); });
    std::vector<std::string> expected = keyTexts(std::vector<MapNode*>(nodes.begin(), there));
    std::reverse(expected.begin(), expected.end());
    ASSERT_EQ(walkOn(map, map.FindPrevious(elsewhere.get()), false), expected);
  }
}

// A large map gives back every node and text when cleared (twins of one CRC-32 and deleted marks among
// them), and destroys the structures it owns.
TEST_F(DSMapWalk, ALargeMapClearedGivesBackEverything) {
  int64_t bytes = MemoryManager::TotalBytes(), blocks = MemoryManager::TotalBlocks();
  {
    CDS_Map map;
    Val p("plumless"), q("buckeroo"), one(1.0);
    map.Add(p.get(), one.get());
    map.Add(q.get(), one.get());
    for (int i = 0; i < 60000; ++i) {
      Val k(("k" + std::to_string(i)).c_str()), v(("v" + std::to_string(i)).c_str());
      map.Add(k.get(), v.get());
    }
    for (int i = 0; i < 60000; i += 3) {
      Val k(("k" + std::to_string(i)).c_str());
      ASSERT_TRUE(map.Delete(k.get()));
    }
    map.Clear();
    EXPECT_EQ(map.Size(), 0);
    EXPECT_FALSE(map.Exists(p.get()));
  }
  EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
  EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);

  CDS_Map map;
  int32_t child = DS_MapCreate();
  for (int i = 0; i < 60000; ++i) {
    Val k(("k" + std::to_string(i)).c_str()), v(-1.0);
    if (i == 40000) Val::Marked(v, child, VALUE_FLAG_DS_MAP);
    map.Add(k.get(), v.get());
  }
  map.Clear();
  EXPECT_EQ(DS_MapAt(child), nullptr);
}

}  // namespace
