// Maps: a lookup by a string key remembers the node it found; every later lookup, whatever came between,
// gives what a map without that memory gives.
#include <map>
#include <string>
#include <vector>

#include "DSTestSupport.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

using DSMapMemo = DSTest;

// Checks every key of the model, and one absent key, by Find, Exists, Replace and Set as a script's
// ds_map_exists / ds_map_find_value / ds_map_replace sequence would.
void expectModel(CDS_Map& map, std::map<std::string, double>& model, const std::vector<std::string>& keys) {
  ASSERT_EQ(map.Size(), static_cast<int32_t>(model.size()));
  for (const std::string& k : keys) {
    SCOPED_TRACE(k);
    Val key(k.c_str());
    auto it = model.find(k);
    MapEntry* e = map.Find(key.get());
    ASSERT_EQ(e != nullptr, it != model.end());
    EXPECT_EQ(map.Exists(key.get()), it != model.end());
    if (!e) continue;
    EXPECT_EQ(realOf(&e->value), it->second);
    EXPECT_EQ(textOf(&e->key), k);
    Val next(it->second + 1);
    EXPECT_TRUE(map.Replace(key.get(), next.get()));
    EXPECT_EQ(realOf(&map.Find(key.get())->value), it->second + 1);
    Val back(it->second), out;
    map.Set(key.get(), back.get(), out.p());
    EXPECT_EQ(realOf(out.get()), it->second + 1);
  }
}

TEST_F(DSMapMemo, LookupsAfterEveryKindOfChangeAgreeWithAModel) {
  // Few keys (a table without index) and many (an indexed one), each changed by every operation.
  for (int keyCount : {5, 60}) {
    SCOPED_TRACE(keyCount);
    std::vector<std::string> keys;
    for (int i = 0; i < keyCount; ++i) keys.push_back("w" + std::to_string(i));
    CDS_Map map;
    std::map<std::string, double> model;
    uint32_t seed = 7;
    for (int step = 0; step < 600; ++step) {
      seed = seed * 1103515245u + 12345u;
      const std::string& k = keys[(seed >> 8) % keys.size()];
      Val key(k.c_str()), value(static_cast<double>(step));
      switch ((seed >> 20) % 8) {
        case 0:
        case 1:
          EXPECT_EQ(map.Add(key.get(), value.get()), model.emplace(k, step).second);
          break;
        case 2:
          EXPECT_EQ(map.Replace(key.get(), value.get()), model.count(k) == 1);
          model[k] = step;
          break;
        case 3:
        case 4:
          EXPECT_EQ(map.Delete(key.get()), model.erase(k) == 1);
          break;
        case 5:
          map.Set(key.get(), value.get());
          model[k] = step;
          break;
        case 6: {
          // Copied out and back: the map's nodes are all new.
          CDS_Map other;
          other.Copy(&map);
          map.Clear();
          map.Copy(&other);
          break;
        }
        default:
          if (step % 5 == 0) {
            char* text = nullptr;
            map.WriteToString(&text);
            ASSERT_TRUE(map.ReadFromString(text));
            MEM_FREE(text);
          } else if (step % 7 == 0) {
            map.Clear();
            model.clear();
          }
      }
      // The memo holds the node of the key just used, which is often the one that went.
      Val again(k.c_str());
      EXPECT_EQ(map.Exists(again.get()), model.count(k) == 1) << "step " << step;
      if (step % 10 == 0) expectModel(map, model, keys);
    }
  }
}

TEST_F(DSMapMemo, EntriesCopiedOrReadIntoTheMapReplaceTheOnesLastFound) {
  for (int keyCount : {3, 20}) {
    SCOPED_TRACE(keyCount);
    CDS_Map map, other;
    Val one(1.0), two(2.0), k("k");
    for (int i = 0; i < keyCount; ++i) {
      Val key(("k" + std::to_string(i)).c_str());
      map.Add(key.get(), one.get());
      other.Add(key.get(), two.get());
    }
    map.Add(k.get(), one.get());
    other.Add(k.get(), two.get());
    EXPECT_EQ(realOf(&map.Find(k.get())->value), 1);
    map.Copy(&other);
    EXPECT_EQ(realOf(&map.Find(k.get())->value), 2);
    char* text = nullptr;
    other.Delete(k.get());
    other.WriteToString(&text);
    ASSERT_TRUE(map.ReadFromString(text));
    MEM_FREE(text);
    EXPECT_EQ(map.Find(k.get()), nullptr);
    EXPECT_FALSE(map.Replace(k.get(), one.get()));
    EXPECT_EQ(map.Size(), keyCount + 1);
  }
}

TEST_F(DSMapMemo, ARealStoredOverATextFreesTheText) {
  // Found by the memo or by a probe, through Replace and through Set.
  for (bool remembered : {true, false}) {
    SCOPED_TRACE(remembered);
    CDS_Map map;
    Val k("k"), text("a text of its own"), one(1.0);
    for (int i = 0; i < 12; ++i) {
      Val key(("k" + std::to_string(i)).c_str());
      map.Add(key.get(), one.get());
    }
    for (int round = 0; round < 2; ++round) {
      map.Set(k.get(), text.get());
      if (remembered) ASSERT_NE(map.Find(k.get()), nullptr);
      int64_t blocks = MemoryManager::TotalBlocks();
      if (round == 0) EXPECT_TRUE(map.Replace(k.get(), one.get()));
      else map.Set(k.get(), one.get());
      EXPECT_EQ(MemoryManager::TotalBlocks(), blocks - 1);
      EXPECT_EQ(realOf(&map.Find(k.get())->value), 1);
    }
  }
}

TEST_F(DSMapMemo, AStringWithoutTextIsNotTheEmptyText) {
  CDS_Map map;
  Val empty(""), none, one(1.0), two(2.0);
  Value_SetStringOwned(none.p(), nullptr);
  ASSERT_EQ(Value_Kind(none.get()), KIND_STRING);
  for (int i = 0; i < 12; ++i) {
    Val k(("k" + std::to_string(i)).c_str());
    map.Add(k.get(), one.get());
  }
  map.Add(empty.get(), one.get());
  ASSERT_NE(map.Find(empty.get()), nullptr);
  EXPECT_EQ(map.Find(none.get()), nullptr);
  EXPECT_FALSE(map.Replace(none.get(), two.get()));  // added beside ""
  EXPECT_EQ(realOf(&map.Find(none.get())->value), 2);
  EXPECT_EQ(realOf(&map.Find(empty.get())->value), 1);
  EXPECT_EQ(realOf(&map.Find(none.get())->value), 2);
}

TEST_F(DSMapMemo, AKeyWhoseTextChangedInPlaceIsSoughtByItsNewText) {
  CDS_Map map;
  Val one(1.0), two(2.0), key("ab");
  Val ab("ab"), ac("ac");
  map.Add(ab.get(), one.get());
  map.Add(ac.get(), two.get());
  EXPECT_EQ(realOf(&map.Find(key.get())->value), 1);
  key.v.value.text[1] = 'c';  // the same block, another text
  EXPECT_EQ(realOf(&map.Find(key.get())->value), 2);
  key.v.value.text[1] = 'd';
  EXPECT_EQ(map.Find(key.get()), nullptr);
  EXPECT_FALSE(map.Replace(key.get(), one.get()));
  EXPECT_EQ(map.Size(), 3);
}

}  // namespace
