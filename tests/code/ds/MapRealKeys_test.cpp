// Maps of real keys of several shapes: every key found, half deleted, the rest found and the deleted
// ones absent, re-added, with the iteration order checked against a model of it (bucket of the key's
// hash, then insertion) at each step; and keys that crowd one part of the index, before and after the
// index turns to placing them by hash.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "DSTestSupport.h"
#include "engine/core/DataStructures/DS_Map.h"

namespace {

using DSMapReals = DSTest;

// The keys a map should hold, in the order they were added.
struct RealModel {
  std::vector<double> keys;
  int32_t buckets;

  // Iteration order: by bucket, then by order of addition.
  std::vector<double> order() const {
    std::vector<double> sorted = keys;
    std::stable_sort(sorted.begin(), sorted.end(), [&](double a, double b) { return bucketOf(a) < bucketOf(b); });
    return sorted;
  }
  uint32_t bucketOf(double x) const {
    Val k(x);
    return DS_MapKeyHash(k.get()) & static_cast<uint32_t>(buckets - 1);
  }
};

std::vector<double> realOrderOf(const CDS_Map& map) {
  std::vector<double> keys, backward;
  for (const SValue* k = map.FindFirst(); k; k = map.FindNext(k)) keys.push_back(k->value.real);
  for (const SValue* k = map.FindLast(); k; k = map.FindPrevious(k)) backward.push_back(k->value.real);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, keys);
  return keys;
}

bool addReal(CDS_Map& map, double key) {
  Val k(key), v(key * 3);
  return map.Add(k.get(), v.get());
}

// Every key of the model is found with its value, and the map walks in the model's order.
void expectRealsHeld(const CDS_Map& map, const RealModel& model, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(map.Size(), static_cast<int32_t>(model.keys.size()));
  for (double key : model.keys) {
    Val k(key);
    const MapEntry* e = map.Find(k.get());
    ASSERT_NE(e, nullptr) << key;
    EXPECT_EQ(e->value.value.real, key * 3) << key;
  }
  EXPECT_EQ(realOrderOf(map), model.order());
}

// Adds the keys, deletes every other one, checks the deleted are absent, adds them back.
// scatteredAfter: whether the index goes by hash at the end (-1: either).
void exerciseReals(const std::vector<double>& keys, int32_t buckets, int scatteredAfter) {
  CDS_Map map(buckets);
  RealModel model{{}, map.BucketCount()};
  for (double key : keys) {
    ASSERT_TRUE(addReal(map, key)) << key;
    model.keys.push_back(key);
  }
  for (double key : keys) EXPECT_FALSE(addReal(map, key)) << key;
  expectRealsHeld(map, model, "added");
  std::vector<double> deleted;
  model.keys.clear();
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i % 2) {
      model.keys.push_back(keys[i]);
      continue;
    }
    Val k(keys[i]);
    ASSERT_TRUE(map.Delete(k.get())) << keys[i];
    deleted.push_back(keys[i]);
  }
  for (double key : deleted) {
    Val k(key);
    EXPECT_EQ(map.Find(k.get()), nullptr) << key;
    EXPECT_FALSE(map.Delete(k.get())) << key;
  }
  expectRealsHeld(map, model, "half deleted");
  for (double key : deleted) {
    ASSERT_TRUE(addReal(map, key)) << key;
    model.keys.push_back(key);
  }
  expectRealsHeld(map, model, "added again");
  if (scatteredAfter >= 0) {
    EXPECT_EQ(map.table.Scattered(), scatteredAfter == 1);
  }
}

std::vector<double> realKeysOf(int n, const std::function<double(int)>& shape) {
  std::vector<double> keys;
  for (int i = 0; i < n; ++i) keys.push_back(shape(i));
  return keys;
}

TEST_F(DSMapReals, ShapesKeptNearByValue) {
  const struct {
    const char* name;
    std::vector<double> keys;
    int32_t buckets;
    int scatteredAfter;
  } cases[] = {
      {"i + 0.25", realKeysOf(5000, [](int i) { return i + 0.25; }), 4096, 0},
      {"ids", realKeysOf(3000, [](int i) { return 100001.0 + i; }), 4096, 0},
      {"fractions", realKeysOf(2000, [](int i) { return i / 2000.0; }), 4096, -1},
      {"tenths", realKeysOf(3000, [](int i) { return i * 0.1; }), 64, 0},
      {"negative", realKeysOf(3000, [](int i) { return -(i + 0.5); }), 1 << 16, 0},
      {"either sign", realKeysOf(3000, [](int i) { return (i % 2 ? 1 : -1) * (i / 2 + 0.75); }), 4096, -1},
      {"powers of two", realKeysOf(120, [](int i) { return std::ldexp(i % 2 ? 1.0 : -1.0, i - 60); }), 4096, -1},
      {"beyond the near range", realKeysOf(2000, [](int i) { return 1e12 + i * 4096.0; }), 4096, -1},
      {"tiny", realKeysOf(2000, [](int i) { return (i + 1) * 1e-9; }), 4096, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exerciseReals(c.keys, c.buckets, c.scatteredAfter);
  }
}

TEST_F(DSMapReals, CrowdedKeysTurnTheIndexToHashes) {
  // Multiples of 65536 of one binary order of magnitude all start at one slot.
  exerciseReals(realKeysOf(3000, [](int i) { return i * 65536.0; }), 4096, 1);
  // A zero (placed by hash) among crowded keys.
  std::vector<double> keys = realKeysOf(200, [](int i) { return i * 131072.0 + 0.5; });
  keys.insert(keys.begin() + 100, 0.0);
  exerciseReals(keys, 4096, 1);
}

// The index turns the moment a probe runs far, and every key stays found on both sides: these keys all
// start at one slot.
TEST_F(DSMapReals, TurnsWhenAnAddRunsFar) {
  CDS_Map map;
  RealModel model{{}, map.BucketCount()};
  for (int i = 0; i < 60; ++i) {
    double key = 1073741824.0 + i * 64;
    ASSERT_TRUE(addReal(map, key));
    model.keys.push_back(key);
    EXPECT_EQ(map.table.Scattered(), i < 8 || i > 32) << i;
    expectRealsHeld(map, model, "growing");
  }
}

// Keys in one unbroken run of slots (a whole number, then the same plus a fraction that takes the next
// slot): a search for an absent key that starts at the run's head runs far.
TEST_F(DSMapReals, TurnsWhenASearchForAnAbsentKeyRunsFar) {
  CDS_Map map;
  RealModel model{{}, map.BucketCount()};
  for (int w = 64; w < 88; ++w)
    for (double b : {0.0, 1 / 128.0}) {
      ASSERT_TRUE(addReal(map, w + b));
      model.keys.push_back(w + b);
    }
  ASSERT_FALSE(map.table.Scattered());
  Val absent(64 + 1 / 256.0);
  EXPECT_EQ(map.Find(absent.get()), nullptr);
  EXPECT_TRUE(map.table.Scattered());
  expectRealsHeld(map, model, "turned");
}

// Keys that lie apart in an index of 128 slots and all start at one slot once it doubles, which the
// last key (placed elsewhere) makes it do.
TEST_F(DSMapReals, TurnsWhenGrowthWouldCrowd) {
  CDS_Map map;
  RealModel model{{}, map.BucketCount()};
  for (int a = 0; a <= 64; ++a) {
    double key = a < 64 ? a + (254 - 2 * a) / 256.0 : 5000.5;
    ASSERT_TRUE(addReal(map, key));
    model.keys.push_back(key);
    if (a == 63) {
      EXPECT_FALSE(map.table.Scattered());
      expectRealsHeld(map, model, "before growth");
    }
  }
  EXPECT_TRUE(map.table.Scattered());
  expectRealsHeld(map, model, "after growth");
}

// Real and text keys share the index: each finds only its own kind, in both placements.
TEST_F(DSMapReals, TextAndRealKeysTogether) {
  for (bool crowd : {false, true}) {
    CDS_Map map;
    for (int i = 0; i < 500; ++i) {
      Val r(crowd ? i * 65536.0 : i + 0.25), t(std::to_string(i).c_str()), v(static_cast<double>(i));
      ASSERT_TRUE(map.Add(r.get(), v.get()));
      ASSERT_TRUE(map.Add(t.get(), v.get()));
    }
    EXPECT_EQ(map.table.Scattered(), crowd);
    for (int i = 0; i < 500; i += 2) {
      Val r(crowd ? i * 65536.0 : i + 0.25);
      ASSERT_TRUE(map.Delete(r.get()));
    }
    for (int i = 0; i < 500; ++i) {
      Val r(crowd ? i * 65536.0 : i + 0.25), t(std::to_string(i).c_str());
      EXPECT_EQ(map.Find(r.get()) != nullptr, i % 2 == 1) << i;
      const MapEntry* e = map.Find(t.get());
      ASSERT_NE(e, nullptr) << i;
      EXPECT_EQ(e->value.value.real, i);
    }
  }
}

// A text and a real whose eight bytes are the text's share a hash: each is found as itself, in both
// placements.
TEST_F(DSMapReals, TextAndRealOfOneHash) {
  const char bytes[] = "ABCDEFGH";
  for (bool crowd : {false, true}) {
    CDS_Map map;
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(addReal(map, crowd ? 1073741824.0 + i * 64 : i + 0.25));
    Val text(bytes), real, one(1.0), two(2.0);
    Value_SetReal(&real.v, 0);
    std::memcpy(&real.v.value.bits, bytes, 8);
    ASSERT_EQ(DS_MapKeyHash(text.get()), DS_MapKeyHash(real.get()));
    ASSERT_TRUE(map.Add(real.get(), one.get()));
    ASSERT_TRUE(map.Add(text.get(), two.get()));
    EXPECT_EQ(map.table.Scattered(), crowd);
    ASSERT_NE(map.Find(text.get()), nullptr);
    EXPECT_EQ(map.Find(text.get())->value.value.real, 2);
    ASSERT_NE(map.Find(real.get()), nullptr);
    EXPECT_EQ(map.Find(real.get())->value.value.real, 1);
    ASSERT_TRUE(map.Delete(real.get()));
    EXPECT_EQ(map.Find(real.get()), nullptr);
    EXPECT_NE(map.Find(text.get()), nullptr);
  }
}

}  // namespace
