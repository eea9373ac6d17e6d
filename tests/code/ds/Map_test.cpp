// Maps: keys of every kind, the entry operations, iteration order and the find-first/next family.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DSTestSupport.h"
#include "engine/core/Base/Digest.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

using DSMap = DSTest;

// A key or value of some kind, made fresh for each use.
struct KeyCase {
  const char* name;
  void (*make)(SValue* v);
};

const KeyCase kKeyKinds[] = {
    {"real", [](SValue* v) { Value_SetReal(v, 10); }},
    {"string 10", [](SValue* v) { Value_SetString(v, "10"); }},
    {"empty string", [](SValue* v) { Value_SetString(v, ""); }},
    {"negative real", [](SValue* v) { Value_SetReal(v, -0.5); }},
    {"int32", [](SValue* v) { Value_SetInt32(v, 10); }},
    {"int64", [](SValue* v) { Value_SetInt64(v, 1LL << 40); }},
    {"pointer", [](SValue* v) { Value_SetPtr(v, reinterpret_cast<void*>(0x1234)); }},
    {"undefined", [](SValue* v) { Value_SetUndefined(v); }},
};

TEST_F(DSMap, KeysOfEveryKindAreDistinctAndFound) {
  CDS_Map map;
  int i = 0;
  for (const auto& k : kKeyKinds) {
    Val key, value(static_cast<double>(i++));
    k.make(key.p());
    EXPECT_TRUE(map.Add(key.get(), value.get())) << k.name;
  }
  EXPECT_EQ(map.Size(), static_cast<int32_t>(std::size(kKeyKinds)));
  i = 0;
  for (const auto& k : kKeyKinds) {
    SCOPED_TRACE(k.name);
    Val key;
    k.make(key.p());
    MapEntry* e = map.Find(key.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(realOf(&e->value), i++);
    EXPECT_TRUE(map.Exists(key.get()));
  }
}

TEST_F(DSMap, ArrayKeysAreNeverFound) {
  CDS_Map map;
  Val key, one(1.0);
  key.v.kind = KIND_ARRAY;
  EXPECT_TRUE(map.Add(key.get(), one.get()));
  EXPECT_TRUE(map.Add(key.get(), one.get()));  // Value_Equal never matches arrays
  EXPECT_EQ(map.Size(), 2);
  EXPECT_FALSE(map.Exists(key.get()));
}

TEST_F(DSMap, RealKeysAreFoundByTheirBits) {
  CDS_Map map;
  Val key(0.5), value(1.0), nearby(0.5 + 1e-17);
  map.Add(key.get(), value.get());
  EXPECT_TRUE(map.Exists(nearby.get()));  // the same double
  Val other(0.5000001);
  EXPECT_FALSE(map.Exists(other.get()));
}

TEST_F(DSMap, AddSetReplaceDelete) {
  CDS_Map map;
  Val k("k"), a(1.0), b("b"), c(3.0);
  EXPECT_TRUE(map.Add(k.get(), a.get()));
  EXPECT_FALSE(map.Add(k.get(), b.get()));
  EXPECT_EQ(realOf(&map.Find(k.get())->value), 1);

  Val out;
  map.Set(k.get(), b.get(), out.p());
  EXPECT_EQ(realOf(out.get()), 1);
  EXPECT_EQ(textOf(&map.Find(k.get())->value), "b");
  Val absent("absent"), out2;
  map.Set(absent.get(), c.get(), out2.p());
  EXPECT_EQ(realOf(out2.get()), 3);  // a copy of the new value
  map.Set(absent.get(), a.get());
  EXPECT_EQ(realOf(&map.Find(absent.get())->value), 1);

  EXPECT_TRUE(map.Replace(k.get(), c.get()));
  Val fresh("fresh");
  EXPECT_FALSE(map.Replace(fresh.get(), c.get()));
  EXPECT_TRUE(map.Exists(fresh.get()));
  EXPECT_EQ(map.Size(), 3);

  EXPECT_TRUE(map.Delete(k.get()));
  EXPECT_FALSE(map.Delete(k.get()));
  EXPECT_EQ(map.Size(), 2);
  map.Clear();
  EXPECT_TRUE(map.Empty());
}

TEST_F(DSMap, KeysWithOneCrcStayApart) {
  // Two texts with the same CRC-32.
  ASSERT_EQ(CRC32_String("plumless"), CRC32_String("buckeroo"));
  CDS_Map map;
  Val p("plumless"), q("buckeroo"), one(1.0), two(2.0), three(3.0);
  map.Add(p.get(), one.get());
  map.Add(q.get(), two.get());
  EXPECT_EQ(map.Size(), 2);
  EXPECT_EQ(realOf(&map.Find(q.get())->value), 2);
  map.Set(q.get(), three.get());
  EXPECT_EQ(realOf(&map.Find(p.get())->value), 1);
  EXPECT_TRUE(map.Delete(p.get()));
  EXPECT_FALSE(map.Exists(p.get()));
  EXPECT_EQ(realOf(&map.Find(q.get())->value), 3);
}

TEST_F(DSMap, TextsAlikeInTheirFirstBytesAreToldApart) {
  // Keys that differ only in their last byte, or only in length, around where the comparison of texts
  // hands over to its call; each lookup follows one of another key, whose found node it must not take.
  const std::string stem(41, 'q');
  std::vector<std::string> keys;
  for (size_t len : {1, 15, 16, 17, 24, 40}) {
    keys.push_back(stem.substr(0, len));
    keys.push_back(stem.substr(0, len - 1) + "r");
  }
  CDS_Map map;
  for (size_t i = 0; i < keys.size(); ++i) {
    Val key(keys[i].c_str()), value(static_cast<double>(i));
    ASSERT_TRUE(map.Add(key.get(), value.get())) << keys[i];
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    for (size_t j = 0; j < keys.size(); ++j) {
      SCOPED_TRACE(keys[i] + " then " + keys[j]);
      Val first(keys[i].c_str()), second(keys[j].c_str()), absent((keys[j] + "s").c_str());
      ASSERT_NE(map.Find(first.get()), nullptr);
      MapEntry* e = map.Find(second.get());
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(realOf(&e->value), static_cast<double>(j));
      EXPECT_EQ(textOf(&e->key), keys[j]);
      EXPECT_FALSE(map.Exists(absent.get()));
      Val same(static_cast<double>(j));
      EXPECT_TRUE(map.Replace(second.get(), same.get()));
    }
  }
  EXPECT_EQ(map.Size(), static_cast<int32_t>(keys.size()));
}

TEST_F(DSMap, ManyKeysSharingHashBitsAreFoundThroughDeletionsAndReadditions) {
  // 20,000 keys among 65,536 values of a hash's top 16 bits share them many times over; the two texts of
  // one CRC-32 go in among them. Each round deletes a third and adds them back, leaving deleted marks.
  constexpr int kKeys = 20000;
  std::vector<int> seenTop(65536, -1);
  bool sharedTop = false;
  for (int i = 0; i < kKeys; ++i) {
    Val k(static_cast<double>(i));
    uint32_t h = DS_MapKeyHash(k.get());
    int& first = seenTop[h >> 16];
    if (first >= 0) {
      Val other(static_cast<double>(first));
      sharedTop = sharedTop || DS_MapKeyHash(other.get()) != h;
    } else {
      first = i;
    }
  }
  ASSERT_TRUE(sharedTop);
  CDS_Map map;
  Val p("plumless"), q("buckeroo"), minus(-1.0), minus2(-2.0);
  map.Add(p.get(), minus.get());
  for (int i = 0; i < kKeys; ++i) {
    Val k(static_cast<double>(i)), v(static_cast<double>(i * 2));
    map.Add(k.get(), v.get());
  }
  map.Add(q.get(), minus2.get());
  for (int round = 0; round < 3; ++round) {
    for (int i = round; i < kKeys; i += 3) {
      Val k(static_cast<double>(i));
      ASSERT_TRUE(map.Delete(k.get())) << i;
    }
    for (int i = 0; i < kKeys; ++i) {
      Val k(static_cast<double>(i));
      ASSERT_EQ(map.Exists(k.get()), i % 3 != round) << round << " " << i;
    }
    for (int i = round; i < kKeys; i += 3) {
      Val k(static_cast<double>(i)), v(static_cast<double>(i * 2));
      ASSERT_TRUE(map.Add(k.get(), v.get())) << i;
    }
  }
  EXPECT_EQ(map.Size(), kKeys + 2);
  for (int i = 0; i < kKeys; ++i) {
    Val k(static_cast<double>(i));
    MapEntry* e = map.Find(k.get());
    ASSERT_NE(e, nullptr) << i;
    EXPECT_EQ(realOf(&e->value), i * 2);
  }
  EXPECT_EQ(realOf(&map.Find(p.get())->value), -1);
  EXPECT_EQ(realOf(&map.Find(q.get())->value), -2);
  Val absent(0.5);
  EXPECT_FALSE(map.Exists(absent.get()));
}

// The keys of a map in FindFirst / FindNext order, as texts.
std::vector<std::string> walkForward(const CDS_Map& map) {
  std::vector<std::string> keys;
  for (const SValue* k = map.FindFirst(); k; k = map.FindNext(k)) keys.push_back(k->value.text);
  return keys;
}

TEST_F(DSMap, IterationFollowsBucketsThenInsertion) {
  const char* names[] = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};
  CDS_Map wide, single(1);
  Val v(0.0);
  for (const char* n : names) {
    Val k(n);
    wide.Add(k.get(), v.get());
    single.Add(k.get(), v.get());
  }
  std::vector<std::string> inOrder(std::begin(names), std::end(names));
  EXPECT_EQ(walkForward(single), inOrder);

  std::vector<std::string> byBucket = inOrder;
  std::stable_sort(byBucket.begin(), byBucket.end(), [](const std::string& a, const std::string& b) {
    return (CRC32_String(a.c_str()) & 4095) < (CRC32_String(b.c_str()) & 4095);
  });
  EXPECT_EQ(walkForward(wide), byBucket);

  std::vector<std::string> backward;
  for (const SValue* k = wide.FindLast(); k; k = wide.FindPrevious(k)) backward.push_back(k->value.text);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, byBucket);
}

TEST_F(DSMap, FindNextAndPreviousEdges) {
  CDS_Map map(16);
  EXPECT_EQ(map.FindFirst(), nullptr);
  EXPECT_EQ(map.FindLast(), nullptr);
  Val a("a"), b("b"), zero(0.0), negZero(-0.0), missing("missing"), value(1.0);
  map.Add(a.get(), value.get());
  map.Add(b.get(), value.get());
  map.Add(zero.get(), value.get());
  const SValue* first = map.FindFirst();
  const SValue* last = map.FindLast();
  EXPECT_EQ(map.FindPrevious(first), nullptr);
  EXPECT_EQ(map.FindNext(last), nullptr);
  EXPECT_EQ(map.FindNext(missing.get()), nullptr);
  EXPECT_EQ(map.FindPrevious(missing.get()), nullptr);
  // -0 matches the key 0 exactly although its bits, and so its bucket, differ.
  const SValue* afterZero = map.FindNext(zero.get());
  EXPECT_EQ(map.FindNext(negZero.get()), afterZero);
  Val one(1.0);
  EXPECT_EQ(map.FindNext(one.get()), nullptr);
}

// With both zeros as keys of their own, a walk by key steps from each to the one after it: it visits
// every key once and ends.
TEST_F(DSMap, AWalkOverBothZerosVisitsEachKeyOnce) {
  for (int buckets : {1, 16}) {
    CDS_Map map(buckets);
    Val a("a"), zero(0.0), negZero(-0.0), value(1.0);
    map.Add(zero.get(), value.get());
    map.Add(negZero.get(), value.get());
    map.Add(a.get(), value.get());
    ASSERT_EQ(map.Size(), 3);
    int forward = 0, backward = 0, negatives = 0;
    for (const SValue* k = map.FindFirst(); k && forward < 10; k = map.FindNext(k)) {
      ++forward;
      negatives += Value_Kind(k) == KIND_REAL && std::signbit(k->value.real);
    }
    for (const SValue* k = map.FindLast(); k && backward < 10; k = map.FindPrevious(k)) ++backward;
    EXPECT_EQ(forward, 3) << buckets;
    EXPECT_EQ(backward, 3) << buckets;
    EXPECT_EQ(negatives, 1) << buckets;
  }
}

TEST_F(DSMap, BucketCountsAreKeptInRange) {
  CDS_Map zero(0), negative(-5), odd(3);
  EXPECT_EQ(zero.BucketCount(), 1);
  EXPECT_EQ(negative.BucketCount(), 1);
  EXPECT_EQ(odd.BucketCount(), 3);
  Val v(1.0);
  for (int i = 0; i < 50; ++i) {
    Val k(static_cast<double>(i));
    odd.Add(k.get(), v.get());
  }
  for (int i = 0; i < 50; ++i) {
    Val k(static_cast<double>(i));
    EXPECT_TRUE(odd.Exists(k.get()));
  }
}

TEST_F(DSMap, CopyKeepsTheSourceOrderInItsOwnBuckets) {
  CDS_Map source(1), copy(4096);
  Val v("v");
  for (const char* n : {"x", "y", "z"}) {
    Val k(n);
    source.Add(k.get(), v.get());
  }
  Val stale("stale");
  copy.Add(stale.get(), v.get());
  copy.Copy(&source);
  EXPECT_EQ(copy.Size(), 3);
  EXPECT_FALSE(copy.Exists(stale.get()));
  Val y("y");
  EXPECT_EQ(textOf(&copy.Find(y.get())->value), "v");
  EXPECT_NE(copy.Find(y.get())->value.value.text, source.Find(y.get())->value.value.text);
}

TEST_F(DSMap, AddKeyValue) {
  CDS_Map map;
  EXPECT_TRUE(map.AddKeyValue("n", 4, nullptr));
  EXPECT_TRUE(map.AddKeyValue("t", 0, "text"));
  EXPECT_FALSE(map.AddKeyValue("n", 5, nullptr));
  Val n("n"), t("t");
  EXPECT_EQ(realOf(&map.Find(n.get())->value), 4);
  EXPECT_EQ(textOf(&map.Find(t.get())->value), "text");
}

// Keys stored whole into their entries (a taken text, the map text form) are found, refused again and
// deleted like added ones, in a small map and in one grown past its small form.
TEST_F(DSMap, KeysPutWholeAreFoundRefusedAndDeleted) {
  for (int n : {3, 20}) {
    CDS_Map taken;
    for (int i = 0; i < n; ++i) {
      std::string key = "k" + std::to_string(i);
      char* text = static_cast<char*>(MEM_ALLOC(8));
      std::strcpy(text, "v");
      EXPECT_TRUE(taken.AddKeyTakingText(key.c_str(), text)) << key;
    }
    char* form = nullptr;
    taken.WriteToString(&form);
    CDS_Map read;
    ASSERT_TRUE(read.ReadFromString(form));
    MEM_FREE(form);
    for (CDS_Map* map : {&taken, &read}) {
      for (int i = 0; i < n; ++i) {
        Val key(("k" + std::to_string(i)).c_str()), other(1.0);
        ASSERT_NE(map->Find(key.get()), nullptr) << n << " " << i;
        EXPECT_FALSE(map->Add(key.get(), other.get())) << n << " " << i;
        EXPECT_TRUE(map->Delete(key.get())) << n << " " << i;
      }
      EXPECT_TRUE(map->Empty());
    }
  }
}

// Short string keys are kept inside their nodes, in rooms of three sizes; longer ones keep a text of their
// own. Keys of the lengths at each room's edges go in by every way a key enters a map (a copy, a taken text,
// the map text form, a copy of the map), are found, walked and deleted, and every byte they took is given
// back with the map, in a small map and in one grown past its small form.
TEST_F(DSMap, KeysOfEveryLengthAtTheRoomEdgesGoInAndOutWhole) {
  const size_t kLengths[] = {0, 1, 7, 8, 9, 23, 24, 25, 39, 40, 41, 200};
  int64_t before = MemoryManager::TotalBytes();
  for (int extra : {0, 20}) {
    SCOPED_TRACE(extra);
    std::vector<std::string> keys;
    for (size_t len : kLengths) keys.push_back(std::string(len, 'a' + static_cast<char>(keys.size())));
    for (int i = 0; i < extra; ++i) keys.push_back("x" + std::to_string(i));
    CDS_Map added, taken;
    for (size_t i = 0; i < keys.size(); ++i) {
      Val key(keys[i].c_str()), value(static_cast<double>(i));
      if (i % 2) {
        EXPECT_TRUE(added.Add(key.get(), value.get())) << keys[i];
      } else {
        Val moved(static_cast<double>(i));
        EXPECT_TRUE(added.AddTaking(key.get(), moved.p())) << keys[i];
      }
      char* text = static_cast<char*>(MEM_ALLOC(8));
      std::strcpy(text, "v");
      EXPECT_TRUE(taken.AddKeyTakingText(keys[i].c_str(), text)) << keys[i];
    }
    char* form = nullptr;
    added.WriteToString(&form);
    CDS_Map read, copied;
    ASSERT_TRUE(read.ReadFromString(form));
    MEM_FREE(form);
    copied.Copy(&added);
    for (CDS_Map* map : {&added, &taken, &read, &copied}) {
      // The walk gives every key's text whole.
      std::vector<std::string> walked;
      for (const SValue* k = map->FindFirst(); k; k = map->FindNext(k)) walked.push_back(textOf(k));
      std::vector<std::string> sorted = keys;
      std::sort(sorted.begin(), sorted.end());
      std::sort(walked.begin(), walked.end());
      EXPECT_EQ(walked, sorted);
      for (size_t i = 0; i < keys.size(); ++i) {
        Val key(keys[i].c_str()), other(1.0);
        ASSERT_NE(map->Find(key.get()), nullptr) << keys[i];
        EXPECT_FALSE(map->Add(key.get(), other.get())) << keys[i];
        if (i % 3 == 0) EXPECT_TRUE(map->Delete(key.get())) << keys[i];
      }
      for (size_t i = 0; i < keys.size(); ++i) {
        Val key(keys[i].c_str());
        EXPECT_EQ(map->Exists(key.get()), i % 3 != 0) << keys[i];
      }
    }
    read.Clear();
    EXPECT_TRUE(read.Empty());
  }
  EXPECT_EQ(MemoryManager::TotalBytes(), before);
}

TEST_F(DSMap, KeysOfOneStemShareABlockAndAreFoundThroughDeletionsAndReadditions) {
  // Texts that differ only in their last character's low four bits start in one block of 16 slots, at
  // any index size; other texts, other kinds and the empty text start where their hashes send them.
  const char* kStems[] = {"k", "k12", "enemy_", "\xC3\xA9t\xC3\xA9", ""};
  for (const char* stem : kStems) {
    for (uint32_t mask : {63u, (1u << 20) - 1}) {
      uint32_t first = MapSlotWord::blockStart(CRC32_String((std::string(stem) + "0").c_str()), mask);
      for (char c = '0'; c <= '9'; ++c) {
        uint32_t start = MapSlotWord::blockStart(CRC32_String((std::string(stem) + c).c_str()), mask);
        EXPECT_EQ(start / 16, first / 16) << stem << c;
        EXPECT_LE(start, mask);
      }
    }
  }
  // Runs of one stem fill blocks and spill into their neighbours; deletion marks and free slots among
  // them must end each probe at its key or at the absence of it. Keys end in digits, letters and a
  // character of two bytes; the empty text and a real go in among them.
  const std::string kEnds[] = {"", "a", "q", "\xC3\xA9"};
  std::vector<std::string> keys;
  for (int i = 0; i < 6000; ++i) keys.push_back("k" + std::to_string(i) + kEnds[i % 4]);
  keys.push_back("");
  CDS_Map map;
  Val real(7.0), seven(-7.0);
  map.Add(real.get(), seven.get());
  for (size_t i = 0; i < keys.size(); ++i) {
    Val k(keys[i].c_str()), v(static_cast<double>(i));
    ASSERT_TRUE(map.Add(k.get(), v.get())) << keys[i];
  }
  for (int round = 0; round < 3; ++round) {
    for (size_t i = round; i < keys.size(); i += 3) {
      Val k(keys[i].c_str());
      ASSERT_TRUE(map.Delete(k.get())) << keys[i];
    }
    for (size_t i = 0; i < keys.size() + 2000; ++i) {
      std::string text = i < keys.size() ? keys[i] : "k" + std::to_string(i) + kEnds[i % 4];
      Val k(text.c_str());
      ASSERT_EQ(map.Exists(k.get()), i < keys.size() && i % 3 != static_cast<size_t>(round)) << round << text;
    }
    for (size_t i = round; i < keys.size(); i += 3) {
      Val k(keys[i].c_str()), v(static_cast<double>(i));
      ASSERT_TRUE(map.Add(k.get(), v.get())) << keys[i];
    }
  }
  ASSERT_EQ(map.Size(), static_cast<int32_t>(keys.size()) + 1);
  // The texts are found by blocks, then (once a real key is sought) among reals placed by value, then
  // (after a crowd of reals) by blocks again.
  for (int stage = 0; stage < 3; ++stage) {
    SCOPED_TRACE(stage);
    for (size_t i = 0; i < keys.size(); ++i) {
      Val k(keys[i].c_str());
      MapEntry* e = map.Find(k.get());
      ASSERT_NE(e, nullptr) << keys[i];
      EXPECT_EQ(realOf(&e->value), static_cast<double>(i));
    }
    if (stage == 0) {
      EXPECT_EQ(realOf(&map.Find(real.get())->value), -7);
    }
    for (int i = 0; stage == 1 && i < 500; ++i) {
      Val r(i * 65536.0 + 1);
      ASSERT_TRUE(map.Add(r.get(), seven.get()));
    }
    EXPECT_EQ(map.table.Scattered(), stage >= 1);
  }
}

}  // namespace
