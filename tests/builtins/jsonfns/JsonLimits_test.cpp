// json_decode at its limits: nesting up to the deepest accepted, deeper texts given -1 without making
// anything, and a reply of many objects decoded in memory proportional to what it holds.
#include <string>

#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_List.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/Platform/MemoryManager.h"
#include "app/filefns/FileFixture.h"

namespace {

using builtintest::Text;

class JsonLimits : public FileFns {
 protected:
  void TearDown() override {
    DS_FreeAll();
    FileFns::TearDown();
  }
  int32_t Decode(const std::string& text) { return static_cast<int32_t>(Num("json_decode", {Text(text.c_str())})); }
};

std::string nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += inner;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// The levels below a decoded map, following the first value down through marked maps and lists.
int levelsBelow(int32_t map) {
  int levels = 0;
  const SValue* v = &DS_MapAt(map)->Begin().First()->value;
  while (v && DS_IsMarked(v)) {
    ++levels;
    int32_t index = static_cast<int32_t>(v->value.real);
    if (v->kind & VALUE_FLAG_DS_MAP) {
      MapEntry* e = DS_MapAt(index)->Begin().First();
      v = e ? &e->value : nullptr;
    } else {
      CDS_List* l = DS_ListAt(index);
      v = l->count ? &l->items[0] : nullptr;
    }
  }
  return levels;
}

TEST_F(JsonLimits, NestingUpToTheLimitDecodesAndDeeperGivesMinusOne) {
  struct Case {
    const char* name;
    std::string text;
    int32_t levels;  // below the outer map; -1: the text is refused
  };
  const Case cases[] = {
      {"objects at the limit", nested(511, "{\"a\": ", "1", "}"), 510},
      {"objects past it", nested(512, "{\"a\": ", "1", "}"), -1},
      {"arrays at the limit", nested(511, "[", "1", "]"), 511},
      {"arrays past it", nested(512, "[", "1", "]"), -1},
      {"a hundred thousand arrays", nested(100000, "[", "", "]"), -1},
      {"a hundred thousand objects", "{\"a\": " + nested(100000, "{\"a\": ", "1", "}") + "}", -1},
  };
  for (const Case& c : cases) {
    int32_t map = Decode(c.text);
    if (c.levels < 0) {
      EXPECT_EQ(map, -1) << c.name;
      EXPECT_EQ(DS_MapAt(0), nullptr) << c.name << ": nothing is made";
      EXPECT_EQ(DS_ListAt(0), nullptr) << c.name << ": nothing is made";
    } else {
      ASSERT_GE(map, 0) << c.name;
      EXPECT_EQ(levelsBelow(map), c.levels) << c.name;
      DS_MapDestroy(map);
    }
  }
}

// A reply of 200,000 records (some 8 MB of text) decodes whole, each record a map of its own.
TEST_F(JsonLimits, AReplyOfManyObjectsDecodesInLittleMemory) {
  constexpr int kRecords = 200000;
  std::string text = "{\"items\": [";
  for (int i = 0; i < kRecords; ++i) {
    if (i) text += ", ";
    text += "{\"id\": " + std::to_string(i) + ", \"name\": \"n" + std::to_string(i) + "\", \"v\": 0.5}";
  }
  text += "]}";
  int64_t before = MemoryManager::TotalBytes();
  int32_t map = Decode(text);
  ASSERT_GE(map, 0);
  int64_t used = MemoryManager::TotalBytes() - before;
  SValue key = Text("items");
  const SValue* items = &DS_MapAt(map)->Find(&key)->value;
  Value_Free(&key);
  CDS_List* list = DS_ListAt(static_cast<int32_t>(items->value.real));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, kRecords);
  CDS_Map* record = DS_MapAt(static_cast<int32_t>(list->items[123456].value.real));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Size(), 3);
  SValue id = Text("id"), name = Text("name");
  EXPECT_EQ(record->Find(&id)->value.value.real, 123456);
  EXPECT_STREQ(record->Find(&name)->value.value.text, "n123456");
  Value_Free(&id);
  Value_Free(&name);
  EXPECT_LT(used / kRecords, 1024) << "tracked bytes per record";
  DS_MapDestroy(map);
  EXPECT_EQ(DS_ListAt(1), nullptr);
}

// json_encode writes the entries in the map's own order: a map of 4 buckets, by CRC-32 AND 3.
TEST_F(JsonLimits, EncodingFollowsTheMapOrder) {
  int32_t map = DS_MapCreate(4);
  for (int i = 0; i < 12; ++i) DS_MapAt(map)->AddKeyValue(("k" + std::to_string(i)).c_str(), i, nullptr);
  EXPECT_EQ(Str("json_encode", {builtintest::Real(map)}),
            "{ \"k0\": 0.000000, \"k2\": 2.000000, \"k9\": 9.000000, \"k11\": 11.000000, \"k4\": 4.000000, "
            "\"k6\": 6.000000, \"k1\": 1.000000, \"k3\": 3.000000, \"k8\": 8.000000, \"k10\": 10.000000, "
            "\"k5\": 5.000000, \"k7\": 7.000000 }");
}

}  // namespace
