// Map iteration orders written out once: small maps, maps grown past their small form, after deletions
// and re-additions, and for the bucket counts ds_map_create takes. Walked forward, backward and by the
// iterator, which must all agree.
#include <algorithm>
#include <cstdio>

#include "DSTestSupport.h"
#include "engine/core/DataStructures/DS_Map.h"

namespace {

using DSMapOrder = DSTest;
using Keys = std::vector<std::string>;

std::string keyText(const SValue* k) {
  if (Value_Kind(k) == KIND_STRING) return k->value.text;
  char t[32];
  std::snprintf(t, sizeof t, "%g", k->value.real);
  return t;
}

// The keys in FindFirst/FindNext order, checked against FindLast/FindPrevious and the iterator.
Keys orderOf(const CDS_Map& map) {
  Keys keys, backward, walked;
  for (const SValue* k = map.FindFirst(); k; k = map.FindNext(k)) keys.push_back(keyText(k));
  for (const SValue* k = map.FindLast(); k; k = map.FindPrevious(k)) backward.push_back(keyText(k));
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, keys);
  auto it = map.Begin();
  for (MapEntry* e = it.First(); e; e = it.Next()) walked.push_back(keyText(&e->key));
  EXPECT_EQ(walked, keys);
  EXPECT_EQ(static_cast<int32_t>(keys.size()), map.Size());
  return keys;
}

void addText(CDS_Map& map, const std::string& key) {
  Val k(key.c_str()), v(1.0);
  map.Add(k.get(), v.get());
}

void deleteText(CDS_Map& map, const char* key) {
  Val k(key);
  EXPECT_TRUE(map.Delete(k.get())) << key;
}

void addNumbered(CDS_Map& map, int n) {
  for (int i = 0; i < n; ++i) addText(map, "k" + std::to_string(i));
}

TEST_F(DSMapOrder, DefaultBucketsOnBothSidesOfGrowth) {
  const std::pair<int, Keys> cases[] = {
      {5, {"k4", "k3", "k2", "k1", "k0"}},
      {8, {"k7", "k6", "k5", "k4", "k3", "k2", "k1", "k0"}},
      {9, {"k8", "k7", "k6", "k5", "k4", "k3", "k2", "k1", "k0"}},
      {20, {"k16", "k17", "k14", "k15", "k12", "k13", "k10", "k11", "k9", "k8", "k7", "k6", "k5", "k4", "k18", "k19",
            "k3", "k2", "k1", "k0"}},
  };
  for (const auto& [n, expected] : cases) {
    CDS_Map map;
    addNumbered(map, n);
    EXPECT_EQ(orderOf(map), expected) << n << " keys";
  }
}

TEST_F(DSMapOrder, DeletionsAndReadditions) {
  CDS_Map map;
  addNumbered(map, 20);
  for (const char* d : {"k3", "k7", "k11", "k0", "k19"}) deleteText(map, d);
  EXPECT_EQ(orderOf(map), (Keys{"k16", "k17", "k14", "k15", "k12", "k13", "k10", "k9", "k8", "k6", "k5", "k4", "k18",
                                "k2", "k1"}));
  for (const char* a : {"k3", "x", "k0"}) addText(map, a);
  EXPECT_EQ(orderOf(map), (Keys{"k16", "k17", "k14", "k15", "k12", "k13", "k10", "k9", "k8", "x", "k6", "k5", "k4",
                                "k18", "k3", "k2", "k1", "k0"}));
  // Emptied one by one and refilled, the map gives the order of a new one.
  for (const std::string& k : orderOf(map)) deleteText(map, k.c_str());
  EXPECT_EQ(map.FindFirst(), nullptr);
  addNumbered(map, 9);
  EXPECT_EQ(orderOf(map), (Keys{"k8", "k7", "k6", "k5", "k4", "k3", "k2", "k1", "k0"}));
}

TEST_F(DSMapOrder, GivenBucketCounts) {
  struct Case {
    int buckets;
    Keys made, changed;
  };
  const Case cases[] = {
      {1,
       {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "k10", "k11", "k12", "k13"},
       {"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k9", "k10", "k11", "k12", "k8", "k0"}},
      {3,
       {"k0", "k2", "k4", "k6", "k9", "k11", "k13", "k1", "k3", "k5", "k7", "k8", "k10", "k12"},
       {"k2", "k4", "k6", "k9", "k11", "k0", "k1", "k3", "k5", "k7", "k10", "k12", "k8"}},
      {16,
       {"k0", "k8", "k10", "k7", "k9", "k11", "k6", "k1", "k13", "k4", "k3", "k2", "k12", "k5"},
       {"k0", "k10", "k8", "k7", "k9", "k11", "k6", "k1", "k4", "k3", "k2", "k12", "k5"}},
  };
  for (const Case& c : cases) {
    CDS_Map map(c.buckets);
    addNumbered(map, 14);
    EXPECT_EQ(orderOf(map), c.made) << c.buckets << " buckets";
    for (const char* d : {"k8", "k0", "k13"}) deleteText(map, d);
    addText(map, "k8");
    addText(map, "k0");
    EXPECT_EQ(orderOf(map), c.changed) << c.buckets << " buckets, changed";
  }
}

// 64 buckets: the bucket ends move from the tree to the arrays at 16 entries, before the deletions.
TEST_F(DSMapOrder, SixtyFourBucketsGrownDenseThenChanged) {
  CDS_Map map(64);
  addNumbered(map, 30);
  for (const char* d : {"k1", "k5", "k22", "k29", "k14"}) deleteText(map, d);
  for (const char* a : {"k5", "y", "k29"}) addText(map, a);
  EXPECT_EQ(orderOf(map), (Keys{"k0", "k18", "k28", "k26", "k16", "k13", "k23", "k5", "k17", "k27", "k29", "k19", "k4",
                                "k12", "k7", "k9", "k11", "k21", "k24", "y", "k2", "k20", "k8", "k10", "k6", "k3",
                                "k15", "k25"}));
}

TEST_F(DSMapOrder, RealKeys) {
  CDS_Map map(8);
  for (int i = 0; i < 12; ++i) {
    Val k(static_cast<double>(i * 3)), v(1.0);
    map.Add(k.get(), v.get());
  }
  EXPECT_EQ(orderOf(map), (Keys{"21", "15", "30", "33", "12", "24", "0", "3", "9", "27", "6", "18"}));
}

// The real a key holds, or -1 when the map has no such key.
double valueOf(const CDS_Map& map, Val& key) {
  const MapEntry* e = map.Find(key.get());
  return e ? realOf(&e->value) : -1;
}

// Keys of one CRC-32, and a key named twice by the map text form, in a small and in a grown map: each
// lookup reaches the first equal key in iteration order, and deleting it uncovers the next.
TEST_F(DSMapOrder, KeysOfOneHashSmallAndGrown) {
  for (int filler : {0, 20, 100}) {
    CDS_Map map;
    addNumbered(map, filler);
    Val p("plumless"), q("buckeroo"), one(1.0), two(2.0), three(3.0);
    map.Add(p.get(), one.get());
    map.Add(q.get(), two.get());
    EXPECT_EQ(valueOf(map, p), 1) << filler;
    EXPECT_EQ(valueOf(map, q), 2) << filler;
    EXPECT_EQ(keyText(map.FindNext(p.get())), "buckeroo") << filler;
    EXPECT_TRUE(map.Delete(p.get()));
    EXPECT_FALSE(map.Exists(p.get())) << filler;
    EXPECT_EQ(valueOf(map, q), 2) << filler;
    map.Add(p.get(), three.get());
    EXPECT_EQ(keyText(map.FindNext(q.get())), "plumless") << filler;
    EXPECT_EQ(valueOf(map, p), 3) << filler;

    // "1:6B30:3FF0" is "k0" -> 1; named twice with other values, the first stays the one found.
    char* text = nullptr;
    map.WriteToString(&text);
    std::string twice = std::string(text) + ",1:6B30:4000,1:706C756D6C657373:4014";
    MEM_FREE(text);
    ASSERT_TRUE(map.ReadFromString(twice.c_str()));
    EXPECT_EQ(map.Size(), filler + 4) << filler;
    Val k0("k0");
    if (filler > 0) {
      EXPECT_EQ(valueOf(map, k0), 1) << filler;
      EXPECT_TRUE(map.Delete(k0.get()));
      EXPECT_EQ(valueOf(map, k0), 2) << filler;
    }
    EXPECT_EQ(valueOf(map, p), 3) << filler;
    EXPECT_TRUE(map.Delete(p.get()));
    EXPECT_EQ(valueOf(map, p), 5) << filler << ": the second plumless";
    EXPECT_EQ(valueOf(map, q), 2) << filler;
  }
}

// A large map keeps every key findable through growth and deletions, and copies keep the order.
TEST_F(DSMapOrder, ManyKeys) {
  CDS_Map map;
  addNumbered(map, 20000);
  for (int i = 0; i < 20000; i += 2) deleteText(map, ("k" + std::to_string(i)).c_str());
  EXPECT_EQ(map.Size(), 10000);
  for (int i = 0; i < 20000; ++i) {
    Val k(("k" + std::to_string(i)).c_str());
    EXPECT_EQ(map.Exists(k.get()), i % 2 == 1) << i;
  }
  CDS_Map copy;
  copy.Copy(&map);
  EXPECT_EQ(orderOf(copy), orderOf(map));
}

// A walk by key over a grown map, asking with copies of the keys as a script does: a key deleted under
// the walk is found no more, and re-added it continues from its new place; with a key named twice, the
// second copy steps on from the first one's place.
TEST_F(DSMapOrder, WalkingByKeyThroughDeletionAndKeysNamedTwice) {
  CDS_Map map;
  addNumbered(map, 20);
  Keys order = orderOf(map);
  auto next = [&](const std::string& key) {
    Val k(key.c_str());
    const SValue* n = map.FindNext(k.get());
    return n ? keyText(n) : std::string("-");
  };
  EXPECT_EQ(keyText(map.FindFirst()), order[0]);
  EXPECT_EQ(next(order[0]), order[1]);
  EXPECT_EQ(next(order[1]), order[2]);
  deleteText(map, order[2].c_str());
  EXPECT_EQ(next(order[2]), "-");
  Val back(order[2].c_str());
  EXPECT_EQ(map.FindPrevious(back.get()), nullptr);
  addText(map, order[2]);
  Keys readded = orderOf(map);
  size_t at = std::find(readded.begin(), readded.end(), order[2]) - readded.begin();
  ASSERT_LT(at + 1, readded.size());
  EXPECT_EQ(next(order[2]), readded[at + 1]);

  // "1:6B30:4000" names "k0" a second time, at the end of k0's bucket.
  char* text = nullptr;
  map.WriteToString(&text);
  std::string twice = std::string(text) + ",1:6B30:4000";
  MEM_FREE(text);
  ASSERT_TRUE(map.ReadFromString(twice.c_str()));
  Keys walked;
  auto it = map.Begin();
  for (MapEntry* e = it.First(); e; e = it.Next()) walked.push_back(keyText(&e->key));
  size_t first = std::find(walked.begin(), walked.end(), "k0") - walked.begin();
  size_t second = std::find(walked.begin() + first + 1, walked.end(), "k0") - walked.begin();
  ASSERT_LT(second, walked.size());
  ASSERT_LT(first + 1, walked.size());
  EXPECT_EQ(next(walked[second - 1]), "k0");
  EXPECT_EQ(next("k0"), walked[first + 1]);
}

}  // namespace
